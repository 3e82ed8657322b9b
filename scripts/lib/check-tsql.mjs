// Parses SQL Server texts with a T-SQL grammar (syntax only; nothing is run):
//
//   node check-tsql.mjs --script FILE   every batch of a setup script, cut as the tool cuts them:
//                                       empty lines and lines starting with "--" or "//" are
//                                       dropped, and a line reading GO ends a batch
//   node check-tsql.mjs --texts FILE    the texts that tests/tsql_texts collected from the tool's
//                                       builders: a JSON array of {name, text, values}
//
// A collected text must be one statement, must hold each of its values (the typed texts it was
// built with) as an N'...' literal, unchanged, and must hold no '...' literal with letters beyond
// ASCII: SQL Server reads those in the database's default code page, which loses Persian letters.
// Exits 1 when anything is refused, naming it.
import { init, parse } from '@guanmingchiu/sqlparser-ts';
import { readFileSync } from 'node:fs';

await init();

function batchesOf(script) {
    const lines = readFileSync(script, 'latin1')
        .split(/\r?\n/)
        .filter((line) => line !== '' && !line.startsWith('--') && !line.startsWith('//'));
    const batches = [];
    let batch = [];
    for (const line of lines) {
        if (line.trim().toUpperCase() !== 'GO') {
            batch.push(line);
            continue;
        }
        batches.push(batch.join('\n'));
        batch = [];
    }
    return { batches, rest: batch.join('\n') };
}

function checkScript(script) {
    const { batches, rest } = batchesOf(script);
    let failed = 0;
    batches.forEach((batch, i) => {
        try {
            parse(batch, 'mssql');
        } catch (error) {
            failed += 1;
            console.error(`${script}: batch ${i + 1}: ${error.message ?? error}\n${batch}\n`);
        }
    });
    if (rest.trim() !== '') {
        failed += 1;
        console.error(`${script}: text after the last GO line`);
    }
    console.log(`${script}: ${batches.length} batches, ${failed} refused`);
    return failed;
}

// The string literals of a parsed statement, by kind.
function literalsOf(node, found = { national: [], plain: [] }) {
    if (Array.isArray(node)) {
        node.forEach((item) => literalsOf(item, found));
    } else if (node && typeof node === 'object') {
        for (const [key, value] of Object.entries(node)) {
            if (key === 'NationalStringLiteral') found.national.push(value);
            else if (key === 'SingleQuotedString') found.plain.push(value);
            else literalsOf(value, found);
        }
    }
    return found;
}

// Why a collected text is refused; empty when it is not.
function faultsOf({ text, values }) {
    let statements;
    try {
        statements = parse(text, 'mssql');
    } catch (error) {
        return [`does not parse: ${error.message ?? error}`];
    }
    if (statements.length !== 1) return [`is ${statements.length} statements, not one`];
    const { national, plain } = literalsOf(statements);
    const faults = [];
    for (const value of values) {
        if (!national.includes(value)) faults.push(`does not hold the typed value ${JSON.stringify(value)} as an N'...' literal`);
    }
    for (const value of plain) {
        if (/[^\x00-\x7f]/.test(value)) faults.push(`holds ${JSON.stringify(value)} as a '...' literal: it needs the N prefix`);
    }
    return faults;
}

// The first few refused texts are printed whole, the next ones named, the rest counted.
const kShownWhole = 3;
const kNamed = 40;

function checkTexts(file) {
    const texts = JSON.parse(readFileSync(file, 'utf8'));
    let failed = 0;
    for (const entry of texts) {
        const faults = faultsOf(entry);
        if (faults.length === 0) continue;
        failed += 1;
        if (failed > kNamed) continue;
        const shown = failed <= kShownWhole ? `\n${entry.text}\n` : '';
        console.error(`T-SQL text "${entry.name}": ${faults.join('; ')}${shown}`);
    }
    if (failed > kNamed) console.error(`... and ${failed - kNamed} more refused texts`);
    console.log(`${file}: ${texts.length} texts, ${failed} refused`);
    return failed;
}

const args = process.argv.slice(2);
let failed = 0;
for (let i = 0; i < args.length; i += 2) {
    if (args[i] === '--script') failed += checkScript(args[i + 1]);
    else if (args[i] === '--texts') failed += checkTexts(args[i + 1]);
    else {
        console.error(`check-tsql.mjs: unknown argument ${args[i]}`);
        process.exit(2);
    }
}
process.exit(failed === 0 ? 0 : 1);
