// What the background shares with the content scripts (zqk.js): the
// browsers load content scripts only as classic scripts, so zqk.js stays
// one, which leaves NPZQK on the global object; run here once, and handed on.
import "../zqk.js";

export const { NPZQK } = globalThis;
