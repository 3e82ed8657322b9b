// A bounded load on the barn's list over loopback: CLIENTS phones, each signed in once and then
// making REQUESTS requests in turn (today's list, a cow's page, and every tenth a "done" on a
// cow that every phone shares, so that they collide). Stops by itself. Prints the latency
// percentiles and the errors, and checks that no advance was lost or doubled: each cow's level
// moved on exactly as often as a "done" was answered as made.
//   node barn-load.mjs <url> <person> <pin> <clients> <requests> <levels command...>
import http from 'node:http';
import { execFileSync } from 'node:child_process';
import * as barn from './barn-http.mjs';

const [url, person, pin, clientsText, requestsText, ...levelsCommand] = process.argv.slice(2);
const base = barn.loopbackUrl(url);
const clients = Number(clientsText), requests = Number(requestsText);
// The cow levels, "ProID|level" per line, from the farm.
const levels = () => new Map(execFileSync(levelsCommand[0], levelsCommand.slice(1)).toString().trim().split('\n')
    .map((line) => line.split('|').map(Number)));
const request = (agent, method, path, cookie, body) => barn.request(base, method, path, { agent, cookie, body });
const { hidden, form } = barn;
const signIn = (agent) => barn.signIn(base, person, pin, agent);

// The cows that every phone works on: the first ones of today's list, over its sections.
const setupAgent = new http.Agent({ keepAlive: true, maxSockets: 1 });
const firstSession = await signIn(setupAgent);
const cowPaths = (await barn.todayCows(base, firstSession, setupAgent)).cows.slice(0, 10);
if (cowPaths.length === 0) {
    console.error('no cows in today\'s list');
    process.exit(1);
}
const levelsBefore = levels();

const latencies = [];
const errors = new Map();
const advanced = new Map(); // ProID -> "done" answered as made
let refusedAsChanged = 0;
const note = (reply, expected) => {
    latencies.push(reply.ms);
    if (!expected.includes(reply.status)) {
        const key = reply.status === 0 ? String(reply.error) : `HTTP ${reply.status}`;
        errors.set(key, (errors.get(key) || 0) + 1);
    }
};
const started = Date.now();
await Promise.all(Array.from({ length: clients }, async (_, client) => {
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    const session = await signIn(agent);
    for (let i = 0; i < requests; i++) {
        const cowPath = cowPaths[(Math.floor(i / 10) + client) % cowPaths.length];
        if (i % 10 === 9) {
            // "done" as the cow's page showed it a moment ago: another phone may have been first.
            const cow = await request(agent, 'GET', cowPath, session);
            note(cow, [200]);
            const fields = { csrf: hidden(cow.body, 'csrf'), confirm: '1' };
            for (const name of ['pro', 'level', 'start', 'due']) fields[name] = hidden(cow.body, name);
            if (!fields.pro) continue; // taken out of its protocol at its end: nothing to do
            const done = await request(agent, 'POST', cowPath + '/done', session, form(fields));
            note(done, [303, 409]);
            if (done.status === 303)
                advanced.set(Number(fields.pro), (advanced.get(Number(fields.pro)) || 0) + 1);
            if (done.status === 409) refusedAsChanged++;
            i++;
        } else {
            note(await request(agent, 'GET', i % 3 === 0 ? cowPath : '/', session), [200]);
        }
    }
    agent.destroy();
}));
const seconds = (Date.now() - started) / 1000;
setupAgent.destroy();

latencies.sort((a, b) => a - b);
const at = (q) => latencies[Math.min(latencies.length - 1, Math.floor(q * latencies.length))].toFixed(1);
const levelsAfter = levels();
let mismatches = 0;
for (const [proId, count] of advanced) {
    const moved = (levelsAfter.get(proId) || 0) - (levelsBefore.get(proId) || 0);
    if (moved !== count) {
        console.log(`ProID ${proId}: ${count} advances answered, level moved ${moved}`);
        mismatches++;
    }
}
for (const [proId, level] of levelsAfter)
    if (!advanced.has(proId) && level !== levelsBefore.get(proId)) {
        console.log(`ProID ${proId}: moved without an answered advance`);
        mismatches++;
    }
const errorCount = [...errors.values()].reduce((a, b) => a + b, 0);
console.log(`barn.load: ${clients} clients x ${requests} requests, ${latencies.length} answered in ${seconds.toFixed(1)} s`);
console.log(`barn.load p50: ${at(0.5)} ms`);
console.log(`barn.load p99: ${at(0.99)} ms`);
console.log(`barn.load errors: ${errorCount}${errorCount ? ' ' + JSON.stringify(Object.fromEntries(errors)) : ''}`);
console.log(`barn.load advances: ${[...advanced.values()].reduce((a, b) => a + b, 0)} made, ${refusedAsChanged} refused as changed, ${mismatches} lost or doubled`);
process.exit(errorCount === 0 && mismatches === 0 ? 0 : 1);
