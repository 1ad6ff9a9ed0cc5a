// Where the documents a page offers go: to the viewer, held back, told
// they are blocked, or waiting for the user's leave.
import { askUser } from "./questions.js";
import { hold, withinShare } from "./share.js";
import { isPrivate, leaveFor } from "./sites.js";
import { open, show } from "./viewer.js";

// Documents open at once, within the page's share, when every site whose
// leave they need is allowed (sites: the tab's page first, the site that
// hands them last); those of a blocked site are told so; the others wait
// for the user, who asks from the document's place (or by following a link
// to it). How they came: "found" on the page, "navigated" to by the page,
// or asked for by the user, whose own actions are never held.
export async function offer(tabId, sites, documents, how) {
  if (documents.length === 0) return;
  const leave = await leaveFor(sites, await isPrivate(tabId));
  if (leave !== "allowed") {
    if (how === "found" || leave === "blocked") {
      for (const zqk of documents) show(tabId, zqk, { status: leave === "blocked" ? "blocked" : "waiting" });
    } else {
      await askUser(tabId, sites, documents, how === "user");
    }
    return;
  }
  const site = sites.at(-1);
  const now = how === "user" ? documents : await withinShare(tabId, site, documents);
  await hold(tabId, documents.filter((zqk) => !now.includes(zqk)));
  await open(tabId, now);
}
