'use strict';
/**
 * Polls /health of the speech server at the given address every HEALTH_EVERY_MS from a process of its own, so
 * that the figures are the server's, not the delays of an event loop busy sending a burst. Started by the
 * load run with fork(); it sends "ready" once a first, uncounted request has loaded its HTTP client (which
 * takes a moment in a new process), and on the message "stop" it sends back { latencies, failures } and ends.
 *
 * Usage (by the load run): fork(__filename, [url, everyMs])
 */
const [url, everyMs] = process.argv.slice(2);

let stopped = false;
process.on('message', (message) => {
  if (message === 'stop') stopped = true;
});

async function poll() {
  await (await fetch(`${url}/health`)).arrayBuffer();
  process.send('ready');
  const latencies = [];
  const failures = [];
  while (!stopped) {
    const started = performance.now();
    try {
      const answer = await fetch(`${url}/health`, { signal: AbortSignal.timeout(5000) });
      await answer.arrayBuffer();
      if (answer.status !== 200) failures.push(answer.status);
    } catch (error) {
      failures.push(error.name);
    }
    latencies.push(performance.now() - started);
    await new Promise((resolve) => setTimeout(resolve, Number(everyMs)));
  }
  process.send({ latencies, failures }, () => process.disconnect());
}

poll();
