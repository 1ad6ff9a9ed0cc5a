// The stylesheet by which each frame's content script learns of the elements
// that may be zqk documents: inserted in the frame that asks, as the user's
// own, so that no rule of the page's stops its animation, whose start is the
// news. Firefox applies it inside shadow roots too; Chromium in the page's
// own tree only. While it applies, such an element runs no animation of the
// page's.
import { api } from "./api.js";
import { NPZQK } from "./npzqk.js";

api.runtime.onMessage.addListener((message, sender) => {
  if (message.kind !== "finder" || sender.tab?.id === undefined || sender.id !== api.runtime.id) return;
  api.scripting.insertCSS({ target: { tabId: sender.tab.id, frameIds: [sender.frameId ?? 0] }, origin: "USER",
                            css: NPZQK.finderStyle }).catch(() => {});
});
