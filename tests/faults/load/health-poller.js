'use strict';
/**
 * Polls /health of the speech server at the given address every HEALTH_EVERY_MS from a process of its own, so
 * that the figures are the server's, not the delays of an event loop busy sending a burst. Started by the
 * load run with fork(); it sends "ready" once a first, uncounted request has loaded its HTTP client (which
 * takes a moment in a new process), and on the message "stop" it sends back { latencies, failures } and ends.
 *
 * Usage (by the load run): fork(__filename, [url, everyMs]); pollHealth() is the same loop in the caller's process.
 */
/** Polls `${url}/health` every `everyMs` until `stopped.done`; answers the latencies and the failures. */
async function pollHealth(url, everyMs, stopped) {
  const latencies = [];
  const failures = [];
  while (!stopped.done) {
    const started = performance.now();
    try {
      const answer = await fetch(`${url}/health`, { signal: AbortSignal.timeout(5000) });
      await answer.arrayBuffer();
      if (answer.status !== 200) failures.push(answer.status);
    } catch (error) {
      failures.push(error.name);
    }
    latencies.push(performance.now() - started);
    await new Promise((resolve) => setTimeout(resolve, everyMs));
  }
  return { latencies, failures };
}

async function pollAsChild(url, everyMs) {
  const stopped = { done: false };
  process.on('message', (message) => {
    if (message === 'stop') stopped.done = true;
  });
  await (await fetch(`${url}/health`)).arrayBuffer();
  process.send('ready');
  const figures = await pollHealth(url, everyMs, stopped);
  process.send(figures, () => process.disconnect());
}

if (require.main === module) {
  const [url, everyMs] = process.argv.slice(2);
  pollAsChild(url, Number(everyMs));
}

module.exports = { pollHealth };
