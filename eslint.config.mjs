// The extension's background modules, and the shared logic they import: each
// reads only what it imports or defines (the engine's own globals aside).
export default [
  {
    files: ["extension/background.js", "extension/background/*.js", "extension/patterns.js"],
    languageOptions: {
      ecmaVersion: "latest",
      sourceType: "module",
      globals: { URL: "readonly", crypto: "readonly", setTimeout: "readonly" },
    },
    rules: { "no-undef": "error", "no-unused-vars": "error" },
  },
];
