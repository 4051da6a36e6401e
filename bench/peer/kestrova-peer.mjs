// The peer the benchmark holds the program against: a headless Chromium kept running under
// Playwright, a page per refresh, on the same stand-in site. It reads one command a line on
// standard input and answers each on standard output:
//   forget  -> the browser's cookies are dropped (the next run logs in)      -> "ok"
//   run     -> one refresh: the start page, the login form if the site asks, the site's
//              refresh script, its answer; then the page is closed          -> "done" | "failed ..."
// The start page and the chromium to use come as arguments, the account in the environment
// (KESTROVA_PEER_USER, KESTROVA_PEER_PASSWORD).
//
//   node kestrova-peer.mjs CHROMIUM START_URL

import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

const [executablePath, startUrl] = process.argv.slice(2);
const user = process.env.KESTROVA_PEER_USER ?? '';
const password = process.env.KESTROVA_PEER_PASSWORD ?? '';
const refreshScript = "AjaxMethod('/Ajax.ashx', 'get', 'method=ref', ref, '')";

const say = (line) => process.stdout.write(line + '\n');

const browser = await chromium.launch({
    executablePath,
    headless: true,
    // As the machine's own checks start it: no calls to the outside, no GPU.
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
});
const context = await browser.newContext();
say('ready');

async function refresh() {
    const page = await context.newPage();
    try {
        await page.goto(startUrl);
        if (page.url().includes('cLogin')) {
            await page.fill('[name=u]', user);
            await page.fill('[name=p]', password);
            await Promise.all([page.waitForURL((url) => !url.href.includes('cLogin')), page.click('[name=ImageButton1]')]);
        }
        const answered = page.waitForResponse((response) => response.url().includes('/Ajax.ashx'));
        await page.evaluate(refreshScript);
        await answered;
    } finally {
        await page.close();
    }
}

for await (const line of createInterface({ input: process.stdin })) {
    const command = line.trim();
    try {
        if (command === 'forget') {
            await context.clearCookies();
            say('ok');
        } else if (command === 'run') {
            await refresh();
            say('done');
        } else if (command === 'quit') {
            break;
        }
    } catch (error) {
        say('failed ' + String(error).split('\n')[0]);
    }
}
await browser.close();
