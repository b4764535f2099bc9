#!/usr/bin/env python3
"""The installation into a prefix, as the desktop sees it.

Installs the build into a temporary prefix (with a blank in its name, so the
desktop entry's quoting is exercised), then checks what is there: the
executable and its resources, the desktop entry (desktop-file-validate, the
file types it declares, the command it runs), the icons at their sizes, and
the file types as the desktop's own tools read them: with XDG_DATA_DIRS
pointed at the prefix and update-mime-database run there, xdg-mime answers
the project type for a ".qv" that is a real zip archive. Last, the installed
executable starts from the prefix with its resources (no QUORVEL_RESOURCES)
and quits once its editor page has loaded.

    check_install.py --build <build folder>
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

SIZES = (16, 24, 32, 48, 64, 128, 256)
TYPES = {
    'qv': 'application/x-quorvel-project',
    'qvt': 'application/x-quorvel-theme',
    'qve': 'application/x-quorvel-email-template',
}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print('FAIL: ' + message, file=sys.stderr)
    return condition


def need(program):
    path = shutil.which(program)
    if not path:
        # Installed by scripts/setup: a missing tool fails, never skips.
        print('FAIL: %s is not installed (scripts/setup installs it)' % program, file=sys.stderr)
        sys.exit(1)
    return path


def run(argv, env=None, timeout=300):
    return subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=timeout, check=False)


def png_size(path):
    with open(path, 'rb') as f:
        head = f.read(24)
    if head[:8] != b'\x89PNG\r\n\x1a\n':
        return None
    return struct.unpack('>II', head[16:24])


def desktop_entry(path):
    values = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if '=' in line and not line.startswith('#') and not line.startswith('['):
                key, value = line.split('=', 1)
                values[key] = value
    return values


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', required=True)
    args = parser.parse_args()
    for tool in ('desktop-file-validate', 'update-mime-database', 'update-desktop-database',
                 'xdg-mime', 'mimetype'):
        need(tool)

    with tempfile.TemporaryDirectory() as tmp:
        prefix = os.path.join(tmp, 'pre fix')
        result = run(['cmake', '--install', args.build, '--prefix', prefix])
        if not check(result.returncode == 0, 'cmake --install failed:\n' + result.stderr):
            return 1

        share = os.path.join(prefix, 'share')
        exe = os.path.join(prefix, 'bin', 'quorvel')
        check(os.access(exe, os.X_OK), 'no executable at ' + exe)
        for item in ('Quorvel.html', 'SharedSettings.tws', 'Quorvel_about.png',
                     'themes', 'Templates/en/Contact Form.qv'):
            check(os.path.exists(os.path.join(share, 'quorvel', item)),
                  'resource %s was not installed' % item)
        check(not os.path.exists(os.path.join(share, 'quorvel', 'CMakeLists.txt')),
              'the build inputs were installed as resources')

        # The desktop entry.
        entry_path = os.path.join(share, 'applications', 'quorvel.desktop')
        if check(os.path.isfile(entry_path), 'no desktop entry'):
            result = run(['desktop-file-validate', entry_path])
            check(result.returncode == 0 and not result.stdout.strip(),
                  'desktop-file-validate: ' + result.stdout + result.stderr)
            entry = desktop_entry(entry_path)
            declared = [t for t in entry.get('MimeType', '').split(';') if t]
            check(sorted(declared) == sorted(TYPES.values()),
                  'the entry declares %s' % declared)
            # The prefix holds a blank: the path is quoted in Exec.
            check(entry.get('Exec') == '"%s" %%F' % exe, 'Exec is %r' % entry.get('Exec'))
            check(entry.get('TryExec') == exe, 'TryExec is %r' % entry.get('TryExec'))
            check(entry.get('Icon') == 'quorvel', 'Icon is %r' % entry.get('Icon'))
            # The cache the file managers read offers the entry for each type
            # (the install made it).
            cache = os.path.join(share, 'applications', 'mimeinfo.cache')
            if check(os.path.isfile(cache), 'no mimeinfo.cache after installing'):
                with open(cache, encoding='utf-8') as f:
                    text = f.read()
                for mime in TYPES.values():
                    check('%s=quorvel.desktop;' % mime in text,
                          'mimeinfo.cache does not offer quorvel for ' + mime)

        for size in SIZES:
            icon = os.path.join(share, 'icons', 'hicolor', '%dx%d' % (size, size), 'apps',
                                'quorvel.png')
            check(os.path.isfile(icon) and png_size(icon) == (size, size),
                  'icon %dx%d missing or of another size' % (size, size))

        # The file types, as the desktop's tools read them from the prefix.
        check(os.path.isfile(os.path.join(share, 'mime', 'packages', 'quorvel.xml')),
              'no file type definitions')
        result = run(['update-mime-database', os.path.join(share, 'mime')])
        check(result.returncode == 0, 'update-mime-database: ' + result.stderr)
        env = dict(os.environ)
        env['XDG_DATA_DIRS'] = share + ':/usr/local/share:/usr/share'
        env['XDG_DATA_HOME'] = os.path.join(tmp, 'data')
        # The generic desktop: xdg-mime asks the shared MIME database.
        for name in ('XDG_CURRENT_DESKTOP', 'DESKTOP_SESSION', 'KDE_FULL_SESSION',
                     'GNOME_DESKTOP_SESSION_ID'):
            env.pop(name, None)
        samples = os.path.join(tmp, 'samples')
        os.makedirs(samples)
        for ext, mime in list(TYPES.items()) + [('zip', 'application/zip')]:
            # Real zip archives: the extension must win over the signature.
            path = os.path.join(samples, 'sample.' + ext)
            with zipfile.ZipFile(path, 'w') as z:
                z.writestr('container.data', '<form></form>')
            result = run(['xdg-mime', 'query', 'filetype', path], env=env)
            check(result.stdout.strip() == mime,
                  'xdg-mime says %r for a .%s, not %s (%s)' % (result.stdout.strip(), ext, mime,
                                                               result.stderr.strip()))

        # The installed executable runs from the prefix with its resources.
        home = os.path.join(tmp, 'home')
        env = dict(os.environ)
        env.pop('QUORVEL_RESOURCES', None)
        for name, folder in (('XDG_CACHE_HOME', 'cache'), ('XDG_DATA_HOME', 'data'),
                             ('XDG_CONFIG_HOME', 'config'), ('XDG_RUNTIME_DIR', 'run')):
            env[name] = os.path.join(home, folder)
            os.makedirs(env[name], mode=0o700)
        if not check(bool(env.get('DISPLAY')), 'no display to start the application on'):
            return 1
        # Verbose: the line that tells of the load reaches the terminal only
        # when asked for.
        result = run([exe, '--quit-after-load', '--verbose'], env=env, timeout=240)
        check(result.returncode == 0 and 'The editor page has loaded.' in result.stderr,
              'the installed executable did not start (status %d):\n%s'
              % (result.returncode, result.stderr))
        seeded = os.path.join(env['XDG_DATA_HOME'], 'Tarnwick Software', 'Quorvel Skiv', 'themes')
        check(os.path.isdir(seeded) and os.listdir(seeded),
              'the user data folder was not seeded from the installed resources')

    if failures:
        print('%d check(s) failed' % len(failures), file=sys.stderr)
        return 1
    print('the installation is complete')
    return 0


if __name__ == '__main__':
    sys.exit(main())
