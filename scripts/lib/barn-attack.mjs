// Bounded attacks on the barn's list over loopback, as a hostile phone on the farm's Wi-Fi would
// make them, each with a signed-in phone working beside it; each stops by itself within a minute.
//   node barn-attack.mjs <url> <person> <pin> <server pid> <trace folder> [flood|memory|trace ...]
// flood:  20 wrong-PIN sign-ins a second over 32 loopback addresses; the phone's p99 <= 500 ms.
// memory: 1,000 connections from 20 addresses holding unfinished requests (1 MiB bodies, endless
//         heads, silence), each opened again a second after the server closes it; the server's
//         RSS <= 100 MB and every phone request answered.
// trace:  2,000 refused sign-ins from a locked address; the trace grows by a few lines only.
// Prints the figures; exits 1 when one is missed.
import net from 'node:net';
import fs from 'node:fs';
import path from 'node:path';
import * as barn from './barn-http.mjs';

const [url, person, pin, pidText, traceFolder, ...chosen] = process.argv.slice(2);
const base = barn.loopbackUrl(url);
const attacks = chosen.length ? chosen : ['flood', 'memory', 'trace'];
const limits = { floodP99Ms: 500, rssMiB: 100, traceGrowthBytes: 64 * 1024 };
const { sleep, form, cookieOf } = barn;
let failed = false;
const check = (ok, text) => {
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${text}`);
    if (!ok) failed = true;
};
const request = (method, requestPath, options) => barn.request(base, method, requestPath, options);

async function signInToken(from) {
    const page = await request('GET', '/', { from });
    return cookieOf(page, 'barn_signin');
}
const signIn = () => barn.signIn(base, person, pin);
const percentile = (values, p) => {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))] : NaN;
};
const rssMiB = () => {
    const status = fs.readFileSync(`/proc/${pidText}/status`, 'utf8');
    return Number(/VmRSS:\s+(\d+)/.exec(status)[1]) / 1024;
};

// A signed-in phone going through its pages until told to stop: the first screen, a section, a cow.
async function phone(session, until) {
    const { sections, cows } = await barn.todayCows(base, session);
    const paths = ['/', sections[0] || '/', cows[0] || '/'];
    const times = [], statuses = [];
    for (let i = 0; !until(); ++i) {
        const reply = await request('GET', paths[i % paths.length], { cookie: session });
        times.push(reply.ms);
        statuses.push(reply.status);
        if (reply.status !== 200)
            console.log(`  phone: ${paths[i % paths.length]} answered ${reply.status} ${reply.error || ''}`);
        await sleep(50);
    }
    return { times, statuses };
}

async function flood(session) {
    const seconds = 15, perSecond = 20, addresses = 32;
    const tokens = [];
    for (let a = 0; a < addresses; ++a) tokens.push(await signInToken(`127.0.0.${a + 2}`));
    const answers = {};
    const pending = [];
    let stop = false;
    const phoneRun = phone(session, () => stop);
    const started = Date.now();
    for (let n = 0; Date.now() - started < seconds * 1000; ++n) {
        const a = n % addresses;
        const body = form({ csrf: tokens[a], name: `guess ${n % 97}`, pin: String(1000 + (n % 9000)) });
        pending.push(request('POST', '/login', { cookie: `barn_signin=${tokens[a]}`, body, from: `127.0.0.${a + 2}` })
            .then((reply) => (answers[reply.status] = (answers[reply.status] || 0) + 1)));
        await sleep(1000 / perSecond);
    }
    stop = true;
    const { times, statuses } = await phoneRun;
    await Promise.all(pending);
    const p99 = percentile(times, 0.99);
    console.log(`barn.signinFlood: ${p99.toFixed(1)} ms (phone p99 over ${times.length} requests; p50 ${percentile(times, 0.5).toFixed(1)} ms)`);
    console.log(`  sign-ins answered: ${JSON.stringify(answers)}`);
    check(statuses.every((s) => s === 200), `every phone page answered 200 during the flood`);
    check(p99 <= limits.floodP99Ms, `phone p99 ${p99.toFixed(1)} ms <= ${limits.floodP99Ms} ms under the sign-in flood`);
    check(!answers[0], `every sign-in of the flood answered`);
}

async function memory(session) {
    const seconds = 12, connections = 1000;
    const before = rssMiB();
    let stop = false, peak = before, opened = 0;
    const sockets = new Set();
    // Three kinds of hostile connection, opened again as soon as the server closes one.
    const open = (i) => {
        if (stop) return;
        const socket = net.connect({ host: base.hostname, port: Number(base.port), localAddress: `127.0.0.${100 + (i % 20)}` });
        ++opened;
        sockets.add(socket);
        socket.on('error', () => {});
        socket.on('close', () => {
            sockets.delete(socket);
            setTimeout(() => open(i), 1000);
        });
        socket.on('connect', () => {
            const kind = i % 3;
            if (kind === 0) {
                socket.write(`POST /login HTTP/1.1\r\nHost: x\r\nContent-Length: ${1024 * 1024}\r\n\r\n`);
                const chunk = Buffer.alloc(16 * 1024, 120);
                const more = () => !stop && !socket.destroyed && socket.write(chunk, () => setTimeout(more, 10));
                more();
            } else if (kind === 1) {
                socket.write(`GET / HTTP/1.1\r\nHost: x\r\nX-Pad: ${'v'.repeat(15 * 1024)}`);
            }
            // kind 2 says nothing at all.
        });
    };
    for (let i = 0; i < connections; ++i) {
        open(i);
        if (i % 50 === 49) await sleep(10);
    }
    const sampler = setInterval(() => (peak = Math.max(peak, rssMiB())), 100);
    const started = Date.now();
    const { times, statuses } = await phone(session, () => Date.now() - started > seconds * 1000);
    stop = true;
    clearInterval(sampler);
    peak = Math.max(peak, rssMiB());
    for (const socket of sockets) socket.destroy();
    console.log(`barn.heldConnections rss: ${peak.toFixed(1)} MiB (before ${before.toFixed(1)} MiB; ${opened} hostile connections opened)`);
    console.log(`  phone: ${times.length} requests, p99 ${percentile(times, 0.99).toFixed(1)} ms`);
    check(peak <= limits.rssMiB, `RSS ${peak.toFixed(1)} MiB <= ${limits.rssMiB} MB with ${connections} hostile connections`);
    check(times.length > 0 && statuses.every((s) => s === 200), `every phone page answered 200 while they were held`);
}

function traceBytes() {
    let total = 0;
    for (const name of fs.existsSync(traceFolder) ? fs.readdirSync(traceFolder) : [])
        if (name.startsWith('Barn Trace')) total += fs.statSync(path.join(traceFolder, name)).size;
    return total;
}

async function trace() {
    const from = '127.0.0.99';
    const token = await signInToken(from);
    const signIn = (i) => request('POST', '/login', { cookie: `barn_signin=${token}`, from,
        body: form({ csrf: token, name: `guess ${i}`, pin: '0000' }) });
    // Locked: twenty wrong PINs from the address (one at a time, as the server takes them).
    let locked = false;
    for (let i = 0; i < 40 && !locked; ++i) {
        const reply = await signIn(i);
        if (reply.status === 503) await sleep(200);
        locked = reply.status === 429;
    }
    check(locked, `the address is locked after its wrong PINs`);
    const before = traceBytes();
    const answers = {};
    for (let round = 0; round < 100; ++round) {
        const replies = await Promise.all(Array.from({ length: 20 }, (_, i) => signIn(round * 20 + i)));
        for (const reply of replies) answers[reply.status] = (answers[reply.status] || 0) + 1;
    }
    const growth = traceBytes() - before;
    console.log(`barn.refusalTrace: ${growth} bytes for 2000 refused sign-ins (${JSON.stringify(answers)})`);
    check(answers[429] === 2000, `every refused sign-in answered 429`);
    check(growth <= limits.traceGrowthBytes, `trace growth ${growth} bytes <= ${limits.traceGrowthBytes}`);
}

const deadline = setTimeout(() => {
    console.error('the attacks did not end within their time');
    process.exit(1);
}, 170 * 1000);
const session = await signIn();
for (const attack of attacks) {
    const started = Date.now();
    console.log(`-- ${attack}`);
    await { flood, memory, trace }[attack](session);
    console.log(`   (${((Date.now() - started) / 1000).toFixed(1)} s)`);
}
clearTimeout(deadline);
process.exit(failed ? 1 : 0);
