// Builds a node_modules tree of installed-looking packages under `root`: a
// manifest of about 1 KB, code and docs, a lib folder; one in five is scoped,
// one in ten has a subfolder with its own package.json; .bin holds links.
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export function generateNodeModules(root, count) {
  mkdirSync(join(root, '.bin'), { recursive: true });
  for (let i = 0; i < count; i++) {
    const name = i % 5 === 0 ? `@scope${i % 40}/pkg-${i}` : `pkg-${i}`;
    const dir = join(root, name);
    mkdirSync(join(dir, 'lib'), { recursive: true });
    const manifest = {
      name, version: `1.${i % 17}.${i % 5}`, description: 'A package generated for the benchmark of the scan.',
      main: 'lib/index.js', license: 'MIT', repository: { type: 'git', url: `https://example.com/${name}.git` },
      keywords: ['bench', 'zul', 'node_modules'], scripts: { test: 'node --test', build: 'tsc -p .' },
      dependencies: { [`pkg-${(i + 1) % count}`]: '^1.0.0', [`pkg-${(i + 7) % count}`]: '~1.2.0' },
      ...(i % 3 === 0 ? {} : { engines: { node: `>=${12 + (i % 9)}`, ...(i % 4 === 0 ? { npm: '>=7' } : {}) } }),
      files: ['lib', 'README.md'],
    };
    writeFileSync(join(dir, 'package.json'), JSON.stringify(manifest, null, 2));
    writeFileSync(join(dir, 'README.md'), `# ${name}\n`);
    writeFileSync(join(dir, 'lib', 'index.js'), 'module.exports = 1;\n');
    if (i % 10 === 0) {
      mkdirSync(join(dir, 'operators'));
      writeFileSync(join(dir, 'operators', 'package.json'), JSON.stringify({ main: '../lib/index.js' }));
    }
    if (i % 50 === 0) symlinkSync(join('..', name, 'lib', 'index.js'), join(root, '.bin', `bin-${i}`));
  }
}
