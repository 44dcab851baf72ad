import puppeteer from 'puppeteer-core';
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] });
const page = await browser.newPage();
await page.goto('http://127.0.0.1:8125/?seed=1');
await page.waitForSelector('body[data-ready=yes]');
await page.$$eval('input[name=RadioGroupRunTo]', inputs => inputs[0].click());

for (let r = 0; r < 4; r++) {
const out = await page.evaluate(async () => {
  const p = window.quorvale.page;
  p.prof = {};
  const t = performance.now();
  document.getElementById('ButtonRunRandomCell').click();
  await window.quorvale.idle();
  return 'total ' + (performance.now() - t).toFixed(0) + ' ' + Object.entries(p.prof).map(([k, v]) => k + ' ' + v.toFixed(1)).join(', ');
});
console.log(out);
}
await browser.close();
