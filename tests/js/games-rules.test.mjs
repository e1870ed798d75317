// The games page's checks of feed items, play and image addresses, ids,
// blocked words and saved lists.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { TOKEN, gaItem, gmItem, gmToken, gpItem, useSwitches } from './games-fixture.mjs';

useSwitches({ GAMES_ENABLED: true, GAMEMONETIZE_ENABLED: true });
const rules = await import('../../frontend/dashboard/games/rules.js');
const settings = await import('../../frontend/dashboard/games/settings.js');
const {
  gameBlocked, gameIdOk, gamePlayerUrlOk, gameSafeUrl, gameUrlOk, gamesRevalidate, normalizeGameArterItem,
  normalizeGameMonetizeItem, normalizeGamePixItem,
} = rules;

const PLAYER = 'https://talvio.app/play/?g=';

test('the play hosts are the ones the game window accepts', () => {
  const header = readFileSync(new URL('../../src/windows/game_hosts.h', import.meta.url), 'utf8');
  const native = [...header.matchAll(/std::string_view k\w+Host = "([^"]+)"/g)].map((m) => m[1]).sort();
  const page = [...settings.GAME_PLAY_HOSTS, settings.GAME_PLAYER_HOST].sort();
  assert.deepEqual(native, page);
});

test('gameIdOk', () => {
  const cases = [
    ['a', true], ['a'.repeat(64), true], ['snake-run-2', true], ['gm-' + TOKEN, true], ['x-tabhome-y', true],
    ['', false], ['a'.repeat(65), false], ['Snake', false], ['snake_run', false], ['-a', false], ['a-', false],
    ['a--b', false], ['x-tab-home-y', false], ['tab-home-x', false], ['a b', false], [42, false], [null, false],
    [['a'], false], [undefined, false],
  ];
  for (const [id, ok] of cases) assert.equal(gameIdOk(id), ok, JSON.stringify(id));
});

test('gameSafeUrl keeps https addresses on the listed hosts only', () => {
  const hosts = ['img.gamepix.com'];
  const cases = [
    ['https://img.gamepix.com/a.png', 'https://img.gamepix.com/a.png'],
    ['HTTPS://IMG.GAMEPIX.COM:443/a.png', 'https://img.gamepix.com/a.png'],
    ['http://img.gamepix.com/a.png', null],
    ['https://img.gamepix.com:8443/a.png', null],
    ['https://u@img.gamepix.com/a.png', null],
    ['https://u:p@img.gamepix.com/a.png', null],
    ['https://img.gamepix.com.evil.example/a.png', null],
    ['https://evil.example/img.gamepix.com', null],
    ['javascript:alert(1)//img.gamepix.com', null],
    ['//img.gamepix.com/a.png', null],
    ['not a url', null],
    [null, null], [undefined, null], [{}, null], [['https://img.gamepix.com/a.png'], null],
  ];
  for (const [raw, expected] of cases) assert.equal(gameSafeUrl(raw, hosts), expected, String(raw));
});

test('gamePlayerUrlOk and gameUrlOk', () => {
  const cases = [
    // [address, player rule, play rule]
    [PLAYER + TOKEN, true, true],
    [PLAYER + TOKEN.slice(1), false, false],
    [PLAYER + TOKEN.toUpperCase(), false, false],
    [PLAYER + TOKEN + '&x=1', false, false],
    [PLAYER + TOKEN + '&g=' + TOKEN, false, false],
    [PLAYER + TOKEN + '#top', false, false],
    [PLAYER + TOKEN + '#', false, false],
    ['https://talvio.app/play?g=' + TOKEN, false, false],
    ['https://www.talvio.app/play/?g=' + TOKEN, false, false],
    ['https://talvio.app:444/play/?g=' + TOKEN, false, false],
    ['http://talvio.app/play/?g=' + TOKEN, false, false],
    ['https://play.gamepix.com/snake', false, true],
    ['https://play.gamepix.com/', false, false],
    ['https://play.gamepix.com:8080/snake', false, false],
    ['https://www.gamearter.com/game/snake/', false, true],
    ['https://www.gamearter.com/game/', false, false],
    ['https://www.gamearter.com/other/', false, false],
    ['https://img.gamepix.com/snake', false, false],
    ['javascript:alert(1)', false, false],
  ];
  for (const [raw, player, play] of cases) {
    assert.equal(gamePlayerUrlOk(raw) !== null, player, 'player ' + raw);
    assert.equal(gameUrlOk(raw) !== null, play, 'play ' + raw);
  }
});

test('gameBlocked', () => {
  const cases = [
    [['Sexy Girls'], true], [['Essex Racing'], false], [['Adults only'], true], [['Game 18+'], true],
    [['18+ club'], true], [['Top 180'], false], [['NSFW'], true], [['Bikini Bottom'], true],
    [['Strip Poker Night'], true], [['Comic strip'], false], [['Snake', 'Puzzle', 'a porn game'], true],
    [['Snake', ['porn'], 42, null], false], [[], false], [['Adultery'], false],
  ];
  for (const [values, blocked] of cases) assert.equal(gameBlocked(...values), blocked, JSON.stringify(values));
});

test('normalizeGamePixItem', () => {
  const good = normalizeGamePixItem(gpItem(1, { namespace: 'GP-Game-1' }));
  assert.deepEqual(good, {
    id: 'gp-game-1', name: 'GamePix 1', category: 'arcade', src: 'gamepix',
    img: 'https://img.gamepix.com/games/1.png', url: 'https://play.gamepix.com/gp-game-1/embed',
  });
  const dropped = [
    ['not an object', 'x'], ['array', [gpItem(1)]], ['null', null],
    ['bad id', gpItem(1, { namespace: 'a--b' })], ['no id', gpItem(1, { namespace: undefined })],
    ['home label', gpItem(1, { namespace: 'x-tab-home-y' })],
    ['portrait', gpItem(1, { orientation: 'portrait' })], ['quality 0.49', gpItem(1, { quality_score: 0.49 })],
    ['http', gpItem(1, { url: 'http://play.gamepix.com/x' })], ['port', gpItem(1, { url: 'https://play.gamepix.com:81/x' })],
    ['userinfo', gpItem(1, { url: 'https://a@play.gamepix.com/x' })],
    ['other host', gpItem(1, { url: 'https://evil.example/x' })], ['root', gpItem(1, { url: 'https://play.gamepix.com/' })],
    ['javascript', gpItem(1, { url: 'javascript:alert(1)' })], ['blank title', gpItem(1, { title: '  ' })],
    ['title object', gpItem(1, { title: { toString: () => 'x' } })],
    ['blocked description', gpItem(1, { description: 'A nude beach' })],
    ['blocked category', gpItem(1, { category: 'Adult' })],
  ];
  for (const [name, item] of dropped) assert.equal(normalizeGamePixItem(item), null, name);
  const kept = [
    ['no score', gpItem(1, { quality_score: undefined })], ['score text', gpItem(1, { quality_score: '0.1' })],
    ['score 0.5', gpItem(1, { quality_score: 0.5 })],
  ];
  for (const [name, item] of kept) assert.ok(normalizeGamePixItem(item), name);
  const odd = normalizeGamePixItem(gpItem(1, {
    title: `  <img src=x onerror=alert(1)>${'n'.repeat(100)} `, category: ' ' + 'c'.repeat(40),
    image: 'https://evil.example/a.png',
  }));
  assert.equal(odd.name, `<img src=x onerror=alert(1)>${'n'.repeat(52)}`);
  assert.equal(odd.category, ' ' + 'c'.repeat(31));  // cut, not trimmed
  assert.equal(odd.img, '');
});

test('normalizeGameArterItem', () => {
  assert.deepEqual(normalizeGameArterItem(gaItem(1, { slug: 'Arter-1', categories: ['puzzle-games', 'x'] })), {
    id: 'ga-arter-1', name: 'GameArter 1', category: 'puzzle-games', src: 'gamearter',
    img: 'https://www.gamearter.com/thumbs/1.jpg', url: 'https://www.gamearter.com/game/arter-1/',
  });
  const dropped = [
    ['bad slug', gaItem(1, { slug: 'a/../b' })], ['no slug', gaItem(1, { slug: '' })],
    ['slug 62', gaItem(1, { slug: 'a'.repeat(62) })], ['no desktop', gaItem(1, { platforms: { desktop: 'yes' } })],
    ['no platforms', gaItem(1, { platforms: undefined })], ['no name', gaItem(1, { name: '' })],
    ['blocked tag', gaItem(1, { tags: ['xxx'] })], ['blocked category', gaItem(1, { categories: ['Erotic'] })],
  ];
  for (const [name, item] of dropped) assert.equal(normalizeGameArterItem(item), null, name);
  assert.ok(normalizeGameArterItem(gaItem(1, { slug: 'a'.repeat(61) })));
  const noCategories = normalizeGameArterItem(gaItem(1, { categories: 'puzzle', tags: 'xxx' }));
  assert.equal(noCategories.category, '');  // tags that are not a list take no part
});

test('normalizeGameMonetizeItem', () => {
  assert.deepEqual(normalizeGameMonetizeItem(gmItem(1, { category: ' Arcade ' }), 'all'), {
    id: 'gm-' + gmToken(1), name: 'GameMonetize 1', category: 'Arcade', src: 'gamemonetize',
    img: `https://img.gamemonetize.com/${gmToken(1)}/512x384.jpg`, url: PLAYER + gmToken(1),
  });
  const cases = [
    // [name, item, category asked, kept]
    ['600 x 800', gmItem(1, { width: 600, height: 800 }), 'all', false],
    ['no size', gmItem(1, { width: undefined, height: undefined }), 'all', true],
    ['800 x 800', gmItem(1, { width: 800, height: 800 }), 'all', true],
    ['Girls on all', gmItem(1, { category: 'Girls' }), 'all', false],
    ['Girls on puzzle', gmItem(1, { category: 'Girls' }), 'puzzle', true],
    ['lower-case on all', gmItem(1, { category: 'arcade' }), 'all', false],
    ['other host', gmItem(1, { url: `https://evil.example/${gmToken(1)}/` }), 'all', false],
    ['no trailing slash', gmItem(1, { url: `https://html5.gamemonetize.co/${gmToken(1)}` }), 'all', false],
    ['query', gmItem(1, { url: `https://html5.gamemonetize.co/${gmToken(1)}/?x` }), 'all', false],
    ['upper token', gmItem(1, { url: `https://html5.gamemonetize.co/${TOKEN.toUpperCase()}/` }), 'all', false],
    ['http', gmItem(1, { url: `http://html5.gamemonetize.co/${gmToken(1)}/` }), 'all', false],
    ['blocked tags text', gmItem(1, { tags: 'hentai, anime' }), 'all', false],
    ['tags list', gmItem(1, { tags: ['hentai'] }), 'all', true],
    ['blank title', gmItem(1, { title: ' ' }), 'all', false],
  ];
  for (const [name, item, category, kept] of cases) {
    assert.equal(normalizeGameMonetizeItem(item, category) !== null, kept, name);
  }
});

test('gamesRevalidate rebuilds what passes and drops the rest', () => {
  const gm = { id: 'gm-' + TOKEN, name: 'M', category: 'Arcade', src: 'gamepix', img: 'https://evil.example/a.png',
    url: PLAYER + TOKEN };
  const list = [
    gm,
    { ...gm, id: 'gm-' + gmToken(2) },  // the address is not the player page of its token
    { id: 'ga-x', name: 'A', src: 'gamepix', url: 'https://www.gamearter.com/game/x/', extra: '<b>' },
    { id: 'snake', name: 'S'.repeat(90), category: 7, url: 'https://play.gamepix.com/snake' },
    { id: 'Bad', name: 'S', url: 'https://play.gamepix.com/snake' },
    { id: 'ok', name: '', url: 'https://play.gamepix.com/snake' },
    { id: 'ok2', name: 'S', url: 'https://evil.example/snake' },
    null, 'text', 42,
  ];
  assert.deepEqual(gamesRevalidate(list), [
    { id: gm.id, name: 'M', category: 'Arcade', src: 'gamemonetize', img: '', url: gm.url },
    { id: 'ga-x', name: 'A', category: '', src: 'gamearter', img: '', url: 'https://www.gamearter.com/game/x/' },
    { id: 'snake', name: 'S'.repeat(80), category: '7', src: 'gamepix', img: '', url: 'https://play.gamepix.com/snake' },
  ]);
  for (const notList of [null, {}, 'x', 3]) assert.deepEqual(gamesRevalidate(notList), []);
});
