// Draws ZPL files to PNG with an independent renderer, for the designer's ZPL tests.
// Usage: node render.cjs WIDTH_MM HEIGHT_MM DOTS_PER_MM in1.zpl out1.png [in2.zpl out2.png ...]
const fs = require("fs");
const { ready } = require("zpl-renderer-js");

(async () => {
  const [w, h, dpmm, ...files] = process.argv.slice(2);
  if (files.length === 0 || files.length % 2 !== 0) throw new Error("expected pairs of input and output files");
  const { api } = await ready;
  for (let i = 0; i < files.length; i += 2) {
    const zpl = fs.readFileSync(files[i], "utf8");
    const png = await api.zplToBase64Async(zpl, Number(w), Number(h), Number(dpmm));
    fs.writeFileSync(files[i + 1], Buffer.from(png, "base64"));
  }
  process.exit(0);
})().catch((e) => {
  console.error(String(e && e.stack ? e.stack : e));
  process.exit(1);
});
