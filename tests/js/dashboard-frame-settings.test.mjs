// The fixed outside pages of the header and the side bar: each a valid https
// address; partner links go to the named destination's own site and carry
// our referral parameter; the product's own pages live on its one website.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as settings from '../../frontend/dashboard/settings.js';

// setting, host it must be on (null: content left open), partner link carrying ?ref=talvio
const OUTSIDE_PAGES = [
  ['GIFTING_URL', null, true],
  ['TRADINGVIEW_URL', 'www.tradingview.com', true],
  ['TRANSLATE_URL', 'immersivetranslate.com', true],
  ['COURSERA_URL', 'www.coursera.org', true],
  ['NORDVPN_URL', 'nordvpn.com', true],
  ['BINGE_URL', 'binge.com.au', true],
  ['TOTAL360_URL', 'www.360totalsecurity.com', false],
  ['ACCELERATED_URL', null, true],
  ['TALVIO_SITE_URL', null, false],
  ['RANKINGS_URL', null, false],
  ['AI_NEWS_URL', 'techcrunch.com', false],
  ['AI_PROMPTS_URL', 'youmind.com', false],
  ['RIMSA_URL', null, false],
];

for (const [name, host, partner] of OUTSIDE_PAGES) {
  test(`${name} is an https address${host ? ' on ' + host : ''}${partner ? ' with our referral' : ''}`, () => {
    const url = new URL(settings[name]);
    assert.equal(url.protocol, 'https:');
    assert.equal(url.username + url.password + url.port, '');
    if (host) assert.equal(url.hostname, host);
    assert.equal(url.searchParams.get('ref'), partner ? 'talvio' : null);
  });
}

test('the product\'s own pages: the rankings sit under the website, the venting space on its own domain', () => {
  assert.equal(settings.RANKINGS_URL, settings.TALVIO_SITE_URL + 'rankings/');
  assert.equal(new URL(settings.TALVIO_SITE_URL).pathname, '/');
  const site = new URL(settings.TALVIO_SITE_URL).hostname;
  assert.ok(new URL(settings.RIMSA_URL).hostname.endsWith('.' + site));
  assert.match(new URL(settings.TOTAL360_URL).pathname, /^\/en\//);
  assert.equal(new URL(settings.AI_NEWS_URL).pathname, '/category/artificial-intelligence/');
});

test('the disclosures: purchases for pay-per-purchase programmes, signups for pay-per-signup ones', () => {
  const purchases = 'Talvio may earn a commission from purchases through this link — a share goes to social causes.';
  const signups = 'Talvio may earn a commission from signups through this link — a share goes to social causes.';
  for (const tip of ['GIFTING_TIP', 'TRADINGVIEW_TIP', 'NORDVPN_TIP', 'TOTAL360_TIP', 'ACCELERATED_TIP']) {
    assert.equal(settings[tip], purchases, tip);
  }
  for (const tip of ['TRANSLATE_TIP', 'COURSERA_TIP', 'BINGE_TIP']) assert.equal(settings[tip], signups, tip);
  assert.equal(settings.GAMES_ENABLED, false, 'the shipped build has no games');
});
