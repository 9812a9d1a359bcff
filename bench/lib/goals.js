'use strict';
// Goals of the table's rows: a bound on the ratio to the peer, on the median, or on every sample.

const atMost = (bound, peer) => ({ text: `≤ ${bound.toFixed(1)}× ${peer}`, met: (ratio) => ratio <= bound });
const atLeast = (bound, peer) => ({ text: `≥ ${bound.toFixed(1)}× ${peer}`, met: (ratio) => ratio >= bound });
const lessThan = (bound, peer) => ({ text: `< ${bound.toFixed(1)}× ${peer}`, met: (ratio) => ratio < bound });
const below = (bound, unit) => ({ text: `< ${bound} ${unit}`, met: (_, subject) => subject.median < bound });
const notAbove = (bound, unit) => ({ text: `≤ ${bound} ${unit}`, met: (_, subject) => subject.median <= bound });
const everyBelow = (bound, unit) => ({ text: `each < ${bound} ${unit}`, met: (_, subject) => subject.max < bound });
const everyAtMost = (bound, unit) => ({ text: `each ≤ ${bound} ${unit}`, met: (_, subject) => subject.max <= bound });
const everyAtLeast = (bound, unit) => ({ text: `each ≥ ${bound} ${unit}`, met: (_, subject) => subject.min >= bound });

module.exports = { atMost, atLeast, lessThan, below, notAbove, everyBelow, everyAtMost, everyAtLeast };
