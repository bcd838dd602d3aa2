// End-to-end tests of the desktop program: the real program under Xvfb, driven through
// WebKitWebDriver, with a private data folder for every run.
//
// Needs VARNEL_BINARY (the program), a display and a D-Bus session bus (tools/testing/
// with-session-services.sh provides both). Screenshots go to VARNEL_E2E_OUTPUT.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { BINARY, Driver, launch, makeHome, OUTPUT, run, screenshotScreen, waitFor } from './webdriver.mjs';

if (!BINARY || !process.env.DISPLAY || !process.env.DBUS_SESSION_BUS_ADDRESS) {
  console.log('skipped: the end-to-end tests need VARNEL_BINARY, a display and a D-Bus session');
  process.exit(77);
}

async function waitForFrame(session) {
  return waitFor(() => session.execute("return document.querySelector('.frame')?.getAttribute('data-section') ?? null"), {
    what: 'the application frame',
    timeout: 60000,
  });
}

// Lets the page paint what it now holds before a picture is taken.
async function settle(session) {
  await session.executeAsync(
    'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));',
  );
  await sleep(500);
}

describe('the desktop program', () => {
  const home = makeHome('main');
  let driver;
  let session;

  before(async () => {
    driver = await Driver.start(home.env);
    session = await driver.newSession();
  });

  after(async () => {
    await session?.delete().catch(() => undefined);
    await driver?.stop();
  });

  test('opens the frame and shows the answers of get_library_session and get_settings', async () => {
    assert.equal(await waitForFrame(session), 'home');
    assert.match(await session.url(), /^varnel:\/\/localhost\//);

    const library = await session.invoke('get_library_session');
    assert.equal(library.ok, true, JSON.stringify(library));
    assert.equal(typeof library.value.generation, 'number');
    assert.equal(library.value.recoveryRequired, false);
    const settings = await session.invoke('get_settings', { libraryGeneration: library.value.generation });
    assert.equal(settings.ok, true, JSON.stringify(settings));
    assert.equal(settings.value.theme, 'dark');

    // The page applied the core's settings and shows the session it read.
    assert.equal(await session.execute('return document.documentElement.dataset.theme'), settings.value.theme);
    await session.click('button.round-button[aria-label="Settings"]');
    const shown = await waitFor(
      () =>
        session.execute(
          `const text = (id) => document.querySelector('[data-testid="' + id + '"]')?.textContent;
           const values = [text('library-generation'), text('app-version'), text('data-directory')];
           return values.every((v) => v && v !== '…') ? values : null;`,
        ),
      { what: 'the settings page to show the library' },
    );
    assert.deepEqual(shown, [String(library.value.generation), '0.1.1', home.dataDir]);

    await settle(session);
    await session.screenshot(join(OUTPUT, 'e2e-page.png'));
    await screenshotScreen(join(OUTPUT, 'e2e-window.png'));
  });

  test('an inline script without a matching hash does not run', async () => {
    const outcome = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const violations = [];
       document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
       const script = document.createElement('script');
       script.textContent = 'window.__varnelInlineRan = true;';
       document.head.appendChild(script);
       setTimeout(() => done({ ran: window.__varnelInlineRan === true, violations }), 300);`,
    );
    assert.equal(outcome.ran, false);
    assert.ok(outcome.violations.some((d) => d.startsWith('script-src')), JSON.stringify(outcome.violations));

    // The page's own policy: hashes for the scripts, a nonce for the boot style.
    const policy = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       fetch('/').then((r) => r.text().then((body) => done({ csp: r.headers.get('content-security-policy'), body })),
                       (e) => done({ error: String(e) }));`,
    );
    assert.match(policy.csp, /script-src 'self'( 'sha256-[A-Za-z0-9+/=]+')+/);
    const nonce = /nonce="(\d+)"/.exec(policy.body)?.[1];
    assert.ok(nonce, 'the served page carries a nonce');
    assert.ok(policy.csp.includes(`'nonce-${nonce}'`), policy.csp);
  });

  test('a call from a nested frame is not answered, while the top frame is', async () => {
    // A sandboxed frame of its own ("null") origin, as a crafted page would place one; the
    // session then runs a script inside it, whatever the policy lets the frame's page do.
    await session.execute(
      `const frame = document.createElement('iframe');
       frame.id = 'nested-frame';
       frame.setAttribute('sandbox', 'allow-scripts');
       frame.srcdoc = '<p>nested</p>';
       document.body.appendChild(frame);`,
    );
    await waitFor(() => session.execute("return document.getElementById('nested-frame')?.contentWindow != null"), {
      what: 'the nested frame',
    });
    await session.switchToFrame(0);
    let nested;
    try {
      nested = await session.executeAsync(
        `const done = arguments[arguments.length - 1];
         const outcome = { origin: window.origin, reachable: false, answered: false };
         // The relay's own events, sent on the frame's document, must not be answered either.
         document.addEventListener('varnel-bridge-reply', () => { outcome.answered = true; });
         document.dispatchEvent(new CustomEvent('varnel-bridge-call', {
           detail: '1:' + JSON.stringify({ kind: 'invoke', command: 'get_library_session', args: {} }),
         }));
         const handler = window.webkit?.messageHandlers?.varnel;
         if (handler) {
           outcome.reachable = true;
           handler.postMessage({ kind: 'invoke', command: 'get_library_session', args: {} }).then(
             (reply) => { outcome.answered = true; outcome.reply = reply; },
             (error) => { outcome.error = String(error); });
         }
         setTimeout(() => done(outcome), 3000);`,
      );
    } finally {
      await session.switchToTopFrame();
    }
    assert.equal(nested.origin, 'null', JSON.stringify(nested));
    assert.equal(nested.reachable, false, JSON.stringify(nested));
    assert.equal(nested.answered, false, JSON.stringify(nested));

    const top = await session.invoke('get_library_session');
    assert.equal(top.ok, true, JSON.stringify(top));
    await session.execute("document.getElementById('nested-frame').remove();");
  });

  test('a navigation to a remote page does not happen', async () => {
    await session.execute("window.location.href = 'https://example.com/';");
    await sleep(1000);
    assert.match(await session.url(), /^varnel:\/\/localhost\//);
    assert.equal(await session.execute("return window.open('https://example.com/') === null"), true);
    assert.ok(await waitForFrame(session));
  });

  test('a plug-in command outside the permission list is refused', async () => {
    const refused = await session.invoke('plugin:window|set_title', { title: 'x' });
    assert.deepEqual(refused, { ok: false, error: 'Command plugin:window|set_title not allowed by ACL' });
  });

  test('a second launch hands over to the running program and exits 0', async () => {
    const second = launch(home.env);
    const { code, output } = await second.exited;
    assert.equal(code, 0, output);
    assert.ok(await waitForFrame(session));
  });

  test('a changed setting and the last section survive a restart', async () => {
    await session.click('input[name="theme"][value="light"]');
    await waitFor(() => session.execute("return document.documentElement.dataset.theme === 'light'"), {
      what: 'the light theme',
    });
    await session.click('button.destination[data-destination="notes"]');
    const checkpoint = join(home.dataDir, 'device-state', 'ui-checkpoint-v2.json');
    await waitFor(() => existsSync(checkpoint) && JSON.parse(readFileSync(checkpoint, 'utf8')).section === 'notes', {
      what: 'the checkpoint of the notes section',
    });

    await session.delete();
    session = await driver.newSession();
    assert.equal(await waitForFrame(session), 'notes');
    assert.equal(await session.execute('return document.documentElement.dataset.theme'), 'light');
    await settle(session);
    await screenshotScreen(join(OUTPUT, 'e2e-after-restart.png'));
  });
});

describe('a library held by another process', () => {
  test('shows the failure dialog and exits 78', async () => {
    const home = makeHome('locked');
    mkdirSync(home.dataDir, { recursive: true });
    // Another process holds the library's ownership lock.
    const holder = spawn('flock', ['--exclusive', join(home.dataDir, 'library-owner.lock'), 'sleep', '600'], {
      stdio: 'ignore',
    });
    try {
      await waitFor(async () => (await run('flock', ['--nonblock', join(home.dataDir, 'library-owner.lock'), 'true'])).code !== 0, {
        what: 'the lock holder',
      });
      const program = launch(home.env);
      await waitFor(() => program.output().includes('varnel startup blocked: VARNEL_STARTUP_STAGE:library_lock:VARNEL_LIBRARY_IN_USE'), {
        what: 'the start-up failure',
      });
      const found = await waitFor(
        async () => {
          const search = await run('xdotool', ['search', '--name', '^This library is already open$']);
          return search.code === 0 ? search.output.trim().split('\n')[0] : null;
        },
        { what: 'the failure dialog' },
      );
      await sleep(500);
      await screenshotScreen(join(OUTPUT, 'e2e-library-in-use.png'));
      await run('xdotool', ['windowfocus', '--sync', found]);
      await run('xdotool', ['key', '--window', found, 'Return']);
      const { code, output } = await program.exited;
      assert.equal(code, 78, output);
    } finally {
      holder.kill('SIGTERM');
    }
  });
});
