'use strict';
/**
 * Polls /health of the speech server at the given address every HEALTH_EVERY_MS from a process of its own, so
 * that the figures are the server's, not the delays of an event loop busy sending a burst. Started by the
 * load run with fork(); it sends "ready" once a first, uncounted request has loaded its HTTP client (which
 * takes a moment in a new process), and on the message "stop" it sends back { latencies, failures } and ends.
 *
 * With "fresh" as a third argument every poll opens a new connection, as a new client does (the default reuses a
 * kept-alive one, as the page does).
 *
 * Usage (by the load run): fork(__filename, [url, everyMs, 'fresh'?]); pollHealth() is the same loop in the
 * caller's process.
 */
const http = require('node:http');

/** GET `${url}/health` on a connection of its own; resolves to the status. */
function freshHealth(url) {
  return new Promise((resolve, reject) => {
    const request = http.get(`${url}/health`, { agent: false, timeout: 5000 }, (answer) => {
      answer.resume();
      answer.on('end', () => resolve(answer.statusCode));
    });
    request.on('timeout', () => request.destroy(new Error('TimeoutError')));
    request.on('error', reject);
  });
}

async function reusedHealth(url) {
  const answer = await fetch(`${url}/health`, { signal: AbortSignal.timeout(5000) });
  await answer.arrayBuffer();
  return answer.status;
}

/** Polls `${url}/health` every `everyMs` until `stopped.done`; answers the latencies and the failures. */
async function pollHealth(url, everyMs, stopped, fresh = false) {
  const latencies = [];
  const failures = [];
  while (!stopped.done) {
    const started = performance.now();
    try {
      const status = await (fresh ? freshHealth(url) : reusedHealth(url));
      if (status !== 200) failures.push(status);
    } catch (error) {
      failures.push(error.name === 'Error' ? error.message : error.name);
    }
    latencies.push(performance.now() - started);
    await new Promise((resolve) => setTimeout(resolve, everyMs));
  }
  return { latencies, failures };
}

async function pollAsChild(url, everyMs, fresh) {
  const stopped = { done: false };
  process.on('message', (message) => {
    if (message === 'stop') stopped.done = true;
  });
  await (fresh ? freshHealth(url) : reusedHealth(url));
  process.send('ready');
  const figures = await pollHealth(url, everyMs, stopped, fresh);
  process.send(figures, () => process.disconnect());
}

if (require.main === module) {
  const [url, everyMs, fresh] = process.argv.slice(2);
  pollAsChild(url, Number(everyMs), fresh === 'fresh');
}

module.exports = { pollHealth };
