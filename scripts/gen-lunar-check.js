// Compares the months computed by scripts/gen-lunar-table.cpp with a second, independent calendar
// (the npm package lunar-javascript, installed by scripts/gen-lunar-table at generation time only)
// and writes, from that second calendar, the list of new-year days and leap months of 1900-2100
// that LunarTest checks the table against.
//
// Usage: node gen-lunar-check.js <lunar-javascript folder> <our months file> <list to write>
// Each line of the months file: "yyyy-mm-dd <lunar year> <month, negative when leap> <days>", for
// every month that begins from 1900-01-01 to 2100-12-31. Exits non-zero on any difference that is
// not explained below.
'use strict';
const fs = require('fs');
const { Solar } = require(process.argv[2]);

// Differences with their reasons: the months as we compute them and as the package gives them.
const explained = [
  {
    ours: ['1906-03-25 1906 3 29', '1906-04-23 1906 4 30'],
    theirs: ['1906-03-25 1906 3 30', '1906-04-24 1906 4 29'],
    why: 'the new moon of 1906-04-24 00:06:31 UTC+8 falls at 23:52:11 on the 23rd in Beijing mean time '
      + '(UTC+7:45:40), by which the calendar was reckoned before 1929; the package reckons UTC+8 throughout',
  },
  {
    ours: ['2057-08-30 2057 8 29', '2057-09-28 2057 9 30'],
    theirs: ['2057-08-30 2057 8 30', '2057-09-29 2057 9 29'],
    why: 'the new moon comes at 2057-09-28 23:59:58 UTC+8 with Delta T = 107 s (about 23:59:20 with the '
      + '69 s of today): seconds before midnight, well inside the uncertainty of Delta T in 2057; the '
      + 'package extrapolates a larger Delta T and puts it after midnight',
  },
];

function packageMonths() {
  const months = [];
  let current = null;
  const day = 86400000;
  for (let t = Date.UTC(1899, 11, 1); t < Date.UTC(2101, 2, 1); t += day) {
    const d = new Date(t);
    const lunar = Solar.fromYmd(d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate()).getLunar();
    if (lunar.getDay() !== 1)
      continue;
    if (current) {
      current.days = Math.round((t - current.start) / day);
      months.push(current);
    }
    current = { start: t, year: lunar.getYear(), month: lunar.getMonth() };
  }
  return months
    .map((m) => ({ ...m, iso: new Date(m.start).toISOString().slice(0, 10) }))
    .filter((m) => m.iso >= '1900-01-01' && m.iso < '2101-01-01');
}

const theirs = packageMonths();
const theirLines = theirs.map((m) => `${m.iso} ${m.year} ${m.month} ${m.days}`);
const ourLines = fs.readFileSync(process.argv[3], 'utf8').split('\n').filter((l) => l.length);

const ourOnly = ourLines.filter((l) => !theirLines.includes(l));
const theirOnly = theirLines.filter((l) => !ourLines.includes(l));
let unexplained = false;
for (const e of explained) {
  const seen = e.ours.every((l) => ourOnly.includes(l)) && e.theirs.every((l) => theirOnly.includes(l));
  if (!seen) {
    console.error(`expected difference not found: ${e.ours.join(', ')}`);
    unexplained = true;
    continue;
  }
  console.error(`differs from lunar-javascript at ${e.ours[1].slice(0, 10)}: ${e.why}`);
}
const explainedOurs = explained.flatMap((e) => e.ours);
const explainedTheirs = explained.flatMap((e) => e.theirs);
for (const l of ourOnly.filter((l) => !explainedOurs.includes(l))) {
  console.error(`ours only:    ${l}`);
  unexplained = true;
}
for (const l of theirOnly.filter((l) => !explainedTheirs.includes(l))) {
  console.error(`package only: ${l}`);
  unexplained = true;
}
if (unexplained || ourLines.length !== theirLines.length)
  process.exit(1);

// New-year days and leap months of the lunar years 1900-2100, from the package.
const years = new Map();
for (const m of theirs) {
  if (m.year < 1900 || m.year > 2100)
    continue;
  const y = years.get(m.year) || { newYear: '', leap: 0 };
  if (m.month === 1)
    y.newYear = m.iso;
  if (m.month < 0)
    y.leap = -m.month;
  years.set(m.year, y);
}
let text = '// Written by scripts/gen-lunar-table from the npm package lunar-javascript; do not edit.\n'
  + '// The lunar years 1900-2100: { year, month and day of the new year, month followed by the leap month or 0 }.\n';
for (const [year, y] of [...years].sort((a, b) => a[0] - b[0])) {
  const [, mm, dd] = y.newYear.split('-').map(Number);
  text += `{${year}, ${mm}, ${dd}, ${y.leap}},\n`;
}
fs.writeFileSync(process.argv[4], text);
