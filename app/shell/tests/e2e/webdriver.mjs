// A small client of the W3C WebDriver protocol over WebKitWebDriver on a loopback port, and the
// helpers the end-to-end tests share: private data folders, the program under automation, a
// program started directly, and screenshots.

import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

export const BINARY = process.env.VARNEL_BINARY;
export const OUTPUT = process.env.VARNEL_E2E_OUTPUT ?? tmpdir();
export const APPLICATION_ID = 'app.varnel.Varnel';

// A private home for one program: its data, configuration and cache folders.
export function makeHome(name) {
  const root = mkdtempSync(join(tmpdir(), `varnel-e2e-${name}-`));
  for (const folder of ['data', 'config', 'cache', 'home']) mkdirSync(join(root, folder));
  return {
    root,
    dataDir: join(root, 'data', APPLICATION_ID),
    env: {
      ...process.env,
      HOME: join(root, 'home'),
      XDG_DATA_HOME: join(root, 'data'),
      XDG_CONFIG_HOME: join(root, 'config'),
      XDG_CACHE_HOME: join(root, 'cache'),
      // The window toolkit and the web engine keep their caches until the process ends.
      ASAN_OPTIONS: 'detect_leaks=0',
      // Xvfb has no GPU.
      LIBGL_ALWAYS_SOFTWARE: '1',
    },
  };
}

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export async function waitFor(condition, { timeout = 30000, interval = 100, what = 'condition' } = {}) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await condition();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`Timed out waiting for ${what}; last: ${String(last?.message ?? last)}`);
    await sleep(interval);
  }
}

export class Driver {
  static async start(env) {
    const port = await freePort();
    const child = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    const driver = new Driver(child, `http://127.0.0.1:${port}`);
    child.stdout.on('data', (chunk) => driver.log.push(chunk.toString()));
    child.stderr.on('data', (chunk) => driver.log.push(chunk.toString()));
    await waitFor(async () => (await driver.request('GET', '/status')).value?.ready === true, {
      what: 'WebKitWebDriver to listen',
      timeout: 15000,
    });
    return driver;
  }

  constructor(child, base) {
    this.child = child;
    this.base = base;
    this.log = [];
  }

  async request(method, path, body) {
    const response = await fetch(`${this.base}${path}`, {
      method,
      headers: body === undefined ? {} : { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(60000),
    });
    const json = await response.json();
    if (!response.ok) {
      const error = new Error(`${method} ${path}: ${json.value?.error}: ${json.value?.message}`);
      error.webdriver = json.value;
      throw error;
    }
    return json;
  }

  async newSession() {
    const answer = await this.request('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: BINARY, args: ['--automation'] },
        },
      },
    });
    return new Session(this, answer.value.sessionId);
  }

  async stop() {
    this.child.kill('SIGTERM');
    await new Promise((resolve) => {
      if (this.child.exitCode !== null) resolve();
      else this.child.once('exit', resolve);
    });
  }
}

export class Session {
  constructor(driver, id) {
    this.driver = driver;
    this.id = id;
  }

  path(rest) {
    return `/session/${this.id}${rest}`;
  }

  async execute(script, args = []) {
    return (await this.driver.request('POST', this.path('/execute/sync'), { script, args })).value;
  }

  // The script ends by calling its last argument with the result.
  async executeAsync(script, args = []) {
    return (await this.driver.request('POST', this.path('/execute/async'), { script, args })).value;
  }

  // One call through the page's bridge to the core, as the interface makes it.
  async invoke(command, args = {}) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.varnel
         .postMessage({ kind: 'invoke', command: arguments[0], args: arguments[1] })
         .then(done, (error) => done({ ok: false, error: String(error) }));`,
      [command, args],
    );
  }

  // Moves the session into the page's frame with this index, or back to the top frame.
  async switchToFrame(index) {
    await this.driver.request('POST', this.path('/frame'), { id: index });
  }

  async switchToTopFrame() {
    await this.driver.request('POST', this.path('/frame'), { id: null });
  }

  async url() {
    return (await this.driver.request('GET', this.path('/url'))).value;
  }

  async find(css) {
    const answer = await this.driver.request('POST', this.path('/element'), { using: 'css selector', value: css });
    return Object.values(answer.value)[0];
  }

  async click(css) {
    const element = await this.find(css);
    await this.driver.request('POST', this.path(`/element/${element}/click`), {});
  }

  async screenshot(file) {
    const answer = await this.driver.request('GET', this.path('/screenshot'));
    writeFileSync(file, Buffer.from(answer.value, 'base64'));
  }

  async delete() {
    await this.driver.request('DELETE', this.path(''));
  }
}

// Runs the program directly (not under automation); resolves with its exit status and output.
export function launch(env, { timeout = 60000 } = {}) {
  const child = spawn(BINARY, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk.toString()));
  child.stderr.on('data', (chunk) => (output += chunk.toString()));
  const exited = new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`The program did not end within ${timeout} ms. Output:\n${output}`));
    }, timeout);
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, output });
    });
  });
  return { child, exited, output: () => output };
}

// Runs a command to its end; resolves with its status and output.
export function run(command, args, options = {}) {
  return new Promise((resolve) => {
    const child = spawn(command, args, { ...options, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (chunk) => (output += chunk.toString()));
    child.stderr.on('data', (chunk) => (output += chunk.toString()));
    child.once('exit', (code) => resolve({ code, output }));
  });
}

// A picture of the whole X screen.
export async function screenshotScreen(file) {
  return run('import', ['-window', 'root', file]);
}
