// Module hooks for the games tests: the dashboard's settings module is served
// with the build switches the test asks for. The shipped file is not touched.
let switches = {};

export async function initialize(data) {
  switches = data;
}

export async function load(url, context, nextLoad) {
  const result = await nextLoad(url, context);
  if (!url.endsWith('/frontend/dashboard/settings.js')) return result;
  let source = String(result.source);
  for (const [name, value] of Object.entries(switches)) {
    const pattern = new RegExp(`export const ${name} = (true|false);`);
    if (!pattern.test(source)) throw new Error(`settings.js has no switch ${name}`);
    source = source.replace(pattern, `export const ${name} = ${value};`);
  }
  return { ...result, source };
}
