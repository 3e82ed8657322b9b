// Parses every batch of a SQL Server setup script with a T-SQL grammar (syntax only; nothing is
// run). The batches are cut as the tool cuts them: empty lines and lines starting with "--" or
// "//" are dropped, and a line reading GO ends a batch.
import { init, parse } from '@guanmingchiu/sqlparser-ts';
import { readFileSync } from 'node:fs';

await init();
const script = process.argv[2];
const lines = readFileSync(script, 'latin1')
    .split(/\r?\n/)
    .filter((line) => line !== '' && !line.startsWith('--') && !line.startsWith('//'));
let batch = [];
let number = 0;
let failed = 0;
for (const line of lines) {
    if (line.trim().toUpperCase() !== 'GO') {
        batch.push(line);
        continue;
    }
    number += 1;
    try {
        parse(batch.join('\n'), 'mssql');
    } catch (error) {
        failed += 1;
        console.error(`${script}: batch ${number}: ${error.message ?? error}\n${batch.join('\n')}\n`);
    }
    batch = [];
}
if (batch.some((line) => line.trim() !== '')) {
    failed += 1;
    console.error(`${script}: text after the last GO line`);
}
console.log(`${script}: ${number} batches, ${failed} refused`);
process.exit(failed === 0 ? 0 : 1);
