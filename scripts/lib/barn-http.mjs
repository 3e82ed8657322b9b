// Plain HTTP requests to the barn's list for the load and attack scripts, on loopback only.
import http from 'node:http';

const loopback = (host) => host.startsWith('127.') || host === '[::1]' || host === '::1' || host === 'localhost';

// The server's URL, or the end of the script when it is not on loopback.
export function loopbackUrl(url) {
    const base = new URL(url);
    if (!loopback(base.hostname)) {
        console.error(`refused: ${base.hostname} is not a loopback address`);
        process.exit(2);
    }
    return base;
}

// One request; its status, headers, body and time in ms (status 0 with the error when none came).
// agent: a keep-alive agent, or a connection of its own that closes; from: a loopback address to
// send from.
export function request(base, method, path, { agent, cookie, body, from, timeoutMs = 30000 } = {}) {
    return new Promise((resolve) => {
        const started = process.hrtime.bigint();
        const headers = { Cookie: cookie || '' };
        if (!agent) headers.Connection = 'close';
        if (body !== undefined) {
            headers['Content-Type'] = 'application/x-www-form-urlencoded';
            headers['Content-Length'] = Buffer.byteLength(body);
        }
        const options = { host: base.hostname, port: base.port, method, path, agent: agent || false, headers };
        if (from) {
            if (!loopback(from)) throw new Error(`not loopback: ${from}`);
            options.localAddress = from;
        }
        const elapsed = () => Number(process.hrtime.bigint() - started) / 1e6;
        const req = http.request(options, (res) => {
            let data = '';
            res.setEncoding('utf8');
            res.on('data', (chunk) => (data += chunk));
            res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: data, ms: elapsed() }));
        });
        req.on('error', (error) => resolve({ status: 0, error, ms: elapsed() }));
        req.setTimeout(timeoutMs, () => req.destroy(new Error('timeout')));
        if (body !== undefined) req.write(body);
        req.end();
    });
}

export const form = (fields) => new URLSearchParams(fields).toString();
export const hidden = (page, name) => (page.match(new RegExp(`name="${name}" value="([^"]*)"`)) || [])[1] || '';
export const cookieOf = (reply, name) => (new RegExp(`${name}=([^;]+)`).exec((reply.headers?.['set-cookie'] || []).join(';')) || [])[1];
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Signs the person in, pressing again while the server says it is busy; the session's cookie.
export async function signIn(base, person, pin, agent) {
    for (let attempt = 0; attempt < 100; ++attempt) {
        const page = await request(base, 'GET', '/', { agent });
        const token = cookieOf(page, 'barn_signin');
        const reply = await request(base, 'POST', '/login', { agent, cookie: `barn_signin=${token}`,
            body: form({ csrf: token, name: person, pin }) });
        const id = cookieOf(reply, 'barn_session');
        if (id) return `barn_session=${id}`;
        if (reply.status !== 503) throw new Error(`could not sign in: ${reply.status}`);
        await sleep(200 + Math.random() * 300);
    }
    throw new Error('could not sign in: always busy');
}

// Today's cows: every section's page of the first screen read for its cows' paths.
export async function todayCows(base, session, agent) {
    const first = await request(base, 'GET', '/', { agent, cookie: session });
    const sections = [...first.body.matchAll(/href="(\/section\/[^"]+)"/g)].map((m) => m[1]);
    const cows = [];
    for (const section of sections) {
        const page = await request(base, 'GET', section, { agent, cookie: session });
        cows.push(...[...page.body.matchAll(/href="(\/cow\/[^"]+)"/g)].map((m) => m[1]));
    }
    return { sections, cows: [...new Set(cows)] };
}
