// The browser's extension interface, as each engine names it, and which
// engine this is: Chromium runs the background as a service worker, Firefox
// as an event page.
export const api = globalThis.browser ?? globalThis.chrome;
export const kFirefox = typeof api.runtime.getBrowserInfo === "function";
