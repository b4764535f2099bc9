// Lint and layout rules for the project's JavaScript: the editor page, the
// runtime shipped with published forms, and the Node tests of both.
// `scripts/format` fixes what can be fixed; `scripts/format --check` reports.
import js from '@eslint/js';
import stylistic from '@stylistic/eslint-plugin';
import globals from 'globals';

// The layout the code was written in; the line limit is the C++ one.
const layout = {
  '@stylistic/indent': ['error', 2, { SwitchCase: 1 }],
  '@stylistic/quotes': ['error', 'single', { avoidEscape: true }],
  '@stylistic/semi': ['error', 'always'],
  '@stylistic/max-len': ['error', { code: 100 }],
  '@stylistic/brace-style': ['error', '1tbs', { allowSingleLine: true }],
  '@stylistic/comma-dangle': ['error', 'never'],
  '@stylistic/comma-spacing': 'error',
  '@stylistic/keyword-spacing': 'error',
  '@stylistic/space-before-blocks': 'error',
  '@stylistic/space-before-function-paren':
    ['error', { anonymous: 'always', named: 'never', asyncArrow: 'always' }],
  '@stylistic/space-infix-ops': 'error',
  // Tables may line their values up.
  '@stylistic/key-spacing': ['error', { mode: 'minimum' }],
  '@stylistic/no-trailing-spaces': 'error',
  '@stylistic/no-multiple-empty-lines': ['error', { max: 1 }],
  '@stylistic/padded-blocks': ['error', 'never'],
  '@stylistic/eol-last': 'error',
  '@stylistic/no-tabs': 'error'
};

export default [
  {
    // Test data: fixture files the tests compare as they are, and the GUI
    // tests' page drivers, each evaluated as one bare expression.
    ignores: ['build*/**', 'node_modules/**', '.cache/**', 'tests/*/data/**']
  },
  js.configs.recommended,
  {
    plugins: { '@stylistic': stylistic },
    rules: {
      ...layout,
      // An error dropped on purpose is named `ignored`: the runtime of
      // published forms is ES5, which has no catch clause without a binding,
      // and the editor page is written the same way.
      'no-unused-vars': ['error', { caughtErrorsIgnorePattern: '^ignored$' }]
    }
  },
  {
    // Classic scripts, each also loaded under Node's require() by the tests,
    // hence `module` and `require`. The editor page's run in the
    // application's web view.
    files: ['resources/**/*.js'],
    languageOptions: {
      ecmaVersion: 2020,
      sourceType: 'script',
      globals: { ...globals.browser, module: 'readonly', require: 'readonly' }
    }
  },
  {
    // The runtime of published forms runs in any visitor's browser, so it
    // keeps to ES5; it reads `globalThis` only behind a typeof test.
    files: ['resources/common/**/*.js'],
    languageOptions: {
      ecmaVersion: 5,
      globals: { globalThis: 'readonly' }
    }
  },
  {
    files: ['tests/editor/**/*.mjs', 'eslint.config.mjs'],
    languageOptions: {
      ecmaVersion: 'latest',
      sourceType: 'module',
      globals: { ...globals.node }
    }
  },
  {
    // Node tests and benchmarks that hand functions to a browser page to
    // run there.
    files: ['tests/forms/**/*.mjs', 'tests/editor/browser/**/*.mjs', 'bench/**/*.mjs'],
    languageOptions: {
      ecmaVersion: 'latest',
      sourceType: 'module',
      globals: { ...globals.node, ...globals.browser }
    }
  }
];
