// The seven exports of the zul addon. Every function throws an Error whose
// `code` is a Node-API status name, for example "StringExpected",
// "InvalidArg" or "GenericFailure".

/** Printing precision of range texts: how many version components are kept. */
export type Precision = 'major' | 'minor' | 'patch';

/** An engine key of `engines`. */
export type EngineName = 'node' | 'npm' | 'yarn';

export interface CheckEnginesOptions {
  /** The text of the project's package.json. */
  packageJson: string;
  /** The text of the lockfile. */
  lockfileContent: string;
  /** "npm" (package-lock.json, the default) or "pnpm" (pnpm-lock.yaml). */
  lockfileType?: 'npm' | 'pnpm';
  /** The engines to compute; unknown names are skipped, a repeated one counts once, none means all three. */
  filterEngines?: string[];
  /** Printed precision; anything but "major" or "minor" prints full versions. */
  precision?: Precision | string;
}

export interface EngineChange {
  engine: EngineName;
  /** The range declared in package.json, or "*". */
  from: string;
  to: string;
}

export interface CheckEnginesResult {
  /** The computed range per engine; the property order is not defined. */
  computedEngines: Partial<Record<EngineName, string>>;
  /** None for an engine whose declared text is not a range (such as "latest"): that text is kept. */
  changes: EngineChange[];
}

/**
 * Runs the zul command line in this process (working directory, standard
 * output and standard error included). `args[0]` is the program path.
 * Returns the exit code: 0 up to date, 1 out of date, 2 failed, 3 no allowed
 * Node.js major.
 */
export function runCli(args: string[]): number;

/**
 * Computes the engines constraints from package.json and lockfile texts.
 * Optional packages (npm `"optional": true`; pnpm `optional: true`) and the
 * project's own lockfile entry (`packages[""]`) bind nothing. It reads no
 * files, so unlike the command it does not read the installed packages under
 * `node_modules` for an npm lockfile of version 1 (which records no engines:
 * only package.json counts then), nor the package.json files of pnpm
 * workspace members.
 */
export function checkEngines(options: CheckEnginesOptions): CheckEnginesResult;

/** Whether `version` (a strict semantic version) lies in `range`. */
export function satisfies(range: string, version: string): boolean;

/** Whether the two ranges share a version. */
export function intersects(a: string, b: string): boolean;

/** Whether every version of `a` lies in `b`. */
export function isSubsetOf(a: string, b: string): boolean;

/** The range in the humanized caret style; full versions unless told. */
export function humanizeRange(range: string, precision?: Precision | string | null): string;

/** The intersection of the two ranges, or `a` when they share no version. */
export function restrictiveRange(a: string, b: string): string;
