// Writes a log description with COUNT (default 1,000) features for the log
// writer: each key issued, held for a while and now and then denied, over a
// few days; every 25th feature also has a key of an older toolkit (no
// capacity tokens), so the page carries pools of two keys whole past 1,000
// keys.
//
//   node make_many_keys.mjs OUT [COUNT]
import { writeFileSync } from "node:fs";

const lines = ['defaults layout=2 step=37', 'startup session=1 version=2 date="Mon Mar  4 08:00:00 2019"'];
const count = Number(process.argv[3] || 1000);
for (let i = 0; i < count; i++) {
  const feature = `feature${String(i).padStart(count > 10000 ? 6 : 4, "0")}`;
  const capacity = (i % 7) + 2;
  lines.push(`record feature=${feature} version=1.${i % 10} user=user${i % 23} capacity=${capacity} tokens=${(i % 3) + 1} toolkit=9.6.0.0028`);
  lines.push(`record feature=${feature} version=1.${i % 10} user=user${i % 23} capacity=${capacity} tokens=${(i % 3) + 1} toolkit=9.6.0.0028 status=2 duration=${600 + (i % 50) * 97}`);
  if (i % 25 === 0) {
    lines.push(`record feature=${feature} version=1.${i % 10} user=user${(i + 7) % 23} tokens=1 status=2 duration=${900 + (i % 40) * 61}`);
  }
  if (i % 9 === 0) {
    lines.push(`record feature=${feature} version=1.${i % 10} user=user${(i + 5) % 23} capacity=${capacity} toolkit=9.6.0.0028 status=1`);
  }
}
lines.push("shutdown");
writeFileSync(process.argv[2], lines.join("\n") + "\n");
