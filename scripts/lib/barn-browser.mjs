// The barn's list in a real browser (Debian's chromium through puppeteer-core), on loopback:
// sign in, today's list, a cow marked done and seen to move on, sign out; six wrong PINs lock
// the name; a forged POST is refused; hostile values in every field leave the farm as it was.
//   node barn-browser.mjs <url> <person> <pin> <dump command...>
// SCREENSHOTS=<dir> also saves the sign-in, today's first screen, a barn section and a cow at a
// phone's size (390x844).
import puppeteer from 'puppeteer-core';
import { execFileSync } from 'node:child_process';
import path from 'node:path';

const [url, person, pin, ...dumpCommand] = process.argv.slice(2);
const shots = process.env.SCREENSHOTS;
const dump = () => execFileSync(dumpCommand[0], dumpCommand.slice(1)).toString();
let failures = 0;
const check = (ok, what) => {
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
    if (!ok) failures++;
};

const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--lang=fa'],
});
try {
    const page = await browser.newPage();
    await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    const shot = async (name) => shots && page.screenshot({ path: path.join(shots, name) });
    const text = () => page.evaluate(() => document.body.innerText);

    // Sign in.
    let response = await page.goto(url);
    check(response.status() === 200 && (await page.$('form[action="/login"]')) !== null, 'the sign-in page');
    await shot('barn-signin.png');
    await page.type('#name', person);
    await page.type('#pin', pin);
    [response] = await Promise.all([page.waitForNavigation(), page.click('button[type=submit]')]);
    check(response.status() === 200 && (await text()).includes(person), 'signed in: today\'s list names the person');
    const sections = await page.$$eval('li a', (links) => links.map((a) => a.getAttribute('href')));
    check(sections.length > 0 && sections.every((s) => s.startsWith('/section/')),
        `today's first screen shows ${sections.length} barn sections`);
    await shot('barn-today.png');
    await page.goto(url.replace(/\/$/, '') + sections[0]);
    const cows = await page.$$eval('li a', (links) => links.map((a) => a.getAttribute('href')));
    check(cows.length > 0 && cows.every((c) => c.startsWith('/cow/')), `a section shows ${cows.length} cows`);
    await shot('barn-section.png');

    // A cow marked done moves on to its next level.
    const cowPath = cows[0];
    await page.goto(url.replace(/\/$/, '') + cowPath);
    const levelBefore = Number(await page.$eval('input[name=level]', (e) => e.value));
    await shot('barn-cow.png');
    [response] = await Promise.all([page.waitForNavigation(), page.click('form[action$="/done"] button')]);
    if ((await page.$('input[name=confirm]')) !== null)
        [response] = await Promise.all([page.waitForNavigation(), page.click('input[name=confirm] ~ button')]);
    check((await text()).includes('به مرحله ' + (levelBefore + 1)), 'done: the list says the cow moved on');
    await page.goto(url.replace(/\/$/, '') + cowPath);
    const levelAfter = await page.$eval('input[name=level]', (e) => Number(e.value)).catch(() => null);
    check(levelAfter === levelBefore + 1, `the cow's page shows level ${levelAfter} (was ${levelBefore})`);

    // A forged POST: the session's cookie without the form's token.
    const cookies = await page.cookies();
    const session = cookies.find((c) => c.name === 'barn_session');
    check(session && session.httpOnly && session.sameSite === 'Strict', 'the session cookie is HttpOnly and SameSite=Strict');
    const before = dump();
    const pro = await page.$eval('input[name=pro]', (e) => e.value);
    const post = (action, fields) => fetch(url.replace(/\/$/, '') + action, {
        method: 'POST', redirect: 'manual',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded', Cookie: `barn_session=${session.value}` },
        body: new URLSearchParams(fields).toString(),
    });
    let forged = await post(cowPath + '/done', { csrf: 'x'.repeat(64), pro, level: String(levelAfter), confirm: '1' });
    check(forged.status === 403, `a forged POST is refused (${forged.status})`);

    // Hostile values in every field, with the real token: refused, the farm unchanged.
    const csrf = await page.$eval('input[name=csrf]', (e) => e.value);
    const hostile = ["O'Neil", "1'); DROP TABLE P_Work; --", '<script>alert(1)</script>', 'a\u0000b', '\u202E12\u200B',
        '9'.repeat(30), '-1', '%27%00'];
    let statuses = new Set();
    const shown = { pro, level: String(levelAfter), start: await page.$eval('input[name=start]', (e) => e.value),
        due: await page.$eval('input[name=due]', (e) => e.value), reason: await page.$eval('option:nth-child(2)', (e) => e.value) };
    const forms = { '/done': ['pro', 'level', 'start', 'due'], '/out': ['pro', 'level', 'start', 'reason'] };
    for (const value of hostile) {
        for (const [action, fields] of Object.entries(forms)) {
            for (const field of fields) {
                const values = { csrf };
                for (const other of fields) values[other] = other === field ? value : shown[other];
                statuses.add((await post(cowPath + action, values)).status);
                statuses.add((await post('/cow/' + encodeURIComponent(value) + action, values)).status);
            }
        }
    }
    check(![...statuses].some((s) => s === 303 || s >= 500), `hostile values refused (${[...statuses].join(', ')})`);
    check(dump() === before, 'hostile values and the forged POST left the farm as it was');

    // Sign out.
    await page.goto(url);
    [response] = await Promise.all([page.waitForNavigation(), page.click('form[action="/logout"] button')]);
    check((await page.$('form[action="/login"]')) !== null, 'signed out');
    forged = await post(cowPath + '/done', { csrf, pro, level: String(levelAfter) });
    check(forged.status === 403, 'the ended session changes nothing');

    // Six wrong PINs for the name: the sixth sign-in is locked.
    let status = 0;
    for (let i = 0; i < 6; i++) {
        await page.goto(url);
        await page.type('#name', person);
        await page.type('#pin', '0000');
        [response] = await Promise.all([page.waitForNavigation(), page.click('button[type=submit]')]);
        status = response.status();
    }
    check(status === 429 && (await text()).includes('15 دقيقه'), `six wrong PINs lock the name (${status})`);
    check(dump() === before, 'the farm holds no trace of the sign-ins');
} finally {
    await browser.close();
}
if (failures > 0) {
    console.log(`barn browser test: ${failures} failed`);
    process.exit(1);
}
console.log('barn browser test passed');
