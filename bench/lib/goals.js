'use strict';
// Goals of the table's rows: a bound on the ratio to the peer, or on the median itself.

const atMost = (bound, peer) => ({ text: `≤ ${bound.toFixed(1)}× ${peer}`, met: (ratio) => ratio <= bound });
const atLeast = (bound, peer) => ({ text: `≥ ${bound.toFixed(1)}× ${peer}`, met: (ratio) => ratio >= bound });
const below = (bound, unit) => ({ text: `< ${bound} ${unit}`, met: (_, subject) => subject.median < bound });

module.exports = { atMost, atLeast, below };
