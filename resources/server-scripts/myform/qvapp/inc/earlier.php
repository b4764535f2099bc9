<?php
// The storage folder of an export made before the storage folder had a name
// of its own: "storage" beside qvapp, a name anyone can guess. Uploading a
// new export over it leaves that folder there, served to whoever asks on
// most servers, so the application takes it away from that name the first
// time it runs, and whatever it holds into the storage folder in use:
//
// - A folder the application can go on writing in, where the storage folder
//   holds nothing yet but its protection, takes its place in one rename.
// - Otherwise the folder is first taken away from its name in one rename,
//   into the storage folder (or beside its old name, under one nobody can
//   guess, where it cannot go there), then what it holds joins the storage
//   folder entry by entry. A name that is taken there gets " (earlier
//   export)" added; an upload gets a new name of the uploads' kind, and the
//   earlier rows that name it follow it. A file that cannot leave the
//   folder (a folder PHP may only read) is copied, and the folder with
//   what stayed in it is named in the log for the owner to delete.
// - Where the server may not change the form folder at all, the folder
//   cannot lose its name: what it holds leaves it entry by entry, never
//   copied (the folder would hand out the same rows again at the next
//   request), and the emptied folder stays.
// - A symbolic link is taken away from the name like a folder, never
//   followed: what it leads to is the owner's, and stays as it is.
//
// Nothing is deleted but protection files: the storage folder's where the
// earlier folder takes its place, and those of each of the earlier folder's
// folders once nothing else is left in it. Until then they keep what stayed
// there from visitors, whatever could not move. No file in the storage
// folder is ever replaced: files are linked (or copied) to a name nobody
// has, then their old name removed. One request moves the folder at a
// time; the others wait for it, and then find nothing left to do.
declare(strict_types=1);

// The name of the earlier folder taken into the storage folder, and beside
// it where it cannot go there; each followed by random hexadecimal digits.
const QV_EARLIER_TAKEN = 'earlier-export-';
const QV_EARLIER_MOVING = 'storage-moving-';
// An upload's name as the application makes it: the time, random digits.
const QV_UPLOAD_NAME = '/^(\d{8}-\d{6})-[0-9a-f]{16}\.bin$/';

// Returns what the owner should hear of it, '' when there was nothing to
// move.
function qv_move_earlier_storage(string $formFolder, string $storage): string
{
    $earlier = $formFolder . DIRECTORY_SEPARATOR . QV_FIXED_STORAGE;
    $configuration = $formFolder . DIRECTORY_SEPARATOR . 'form.cfg.php';
    if ($storage === $earlier || !is_file($configuration) || !qv_earlier_to_move($formFolder, $earlier)) {
        return '';
    }
    // Two requests moving it at once each take the uploads the other has
    // just brought into the storage folder for names that are taken: an
    // upload then ends under a new name only the other's rows would have
    // named. The form's configuration is the lock: every request reads it,
    // so PHP may open it on any host, also where it may not write the
    // storage folder, and it stays where it is while the folder moves. A
    // server that cannot lock it still moves the folder: left at its name,
    // the folder stays public.
    $lock = @fopen($configuration, 'rb');
    $locked = $lock !== false && flock($lock, LOCK_EX);
    try {
        // The request before this one may have moved it meanwhile.
        return qv_earlier_to_move($formFolder, $earlier) ? qv_move_earlier_now($formFolder, $earlier, $storage) : '';
    } finally {
        if ($locked) {
            flock($lock, LOCK_UN);
        }
        if ($lock !== false) {
            fclose($lock);
        }
    }
}

// Whether there is an earlier folder (or link) to move: one that holds
// nothing but its protection is only removed, where the form folder lets
// it go.
function qv_earlier_to_move(string $formFolder, string $earlier): bool
{
    if (is_link($earlier)) {
        return true;
    }
    return is_dir($earlier) && (!qv_holds_only_protection($earlier) || is_writable($formFolder));
}

// Moves the earlier folder (or link), under the lock; returns what the
// owner should hear of it.
function qv_move_earlier_now(string $formFolder, string $earlier, string $storage): string
{
    $told = 'the earlier export\'s folder "' . QV_FIXED_STORAGE . '", which any visitor could read, ';
    if (is_link($earlier)) {
        return qv_move_earlier_link($formFolder, $earlier, $storage, $told);
    }
    if (qv_holds_only_protection($earlier)) {
        // Nothing of a form is in it: no submission reached it, or an
        // earlier request emptied it where the form folder could not lose
        // it. There is nothing to tell.
        qv_remove_protection($earlier);
        @rmdir($earlier);
        return '';
    }
    if (is_writable($formFolder) && qv_can_write_storage($earlier) &&
        (!file_exists($storage) || qv_holds_only_protection($storage))) {
        qv_remove_protection($storage);
        // rename() replaces an empty folder in one step: a request writing
        // into the storage folder meanwhile makes it fail, and the entries
        // are then moved one by one.
        if (@rename($earlier, $storage)) {
            qv_protect_storage($storage);
            return $told . 'is now this storage folder';
        }
    }
    if (!is_dir($storage)) {
        @mkdir($storage, 0750, true);
    }
    qv_protect_storage($storage);
    $taken = qv_take_earlier($formFolder, $earlier, $storage);
    if ($taken === '') {
        $tally = qv_merge_earlier($earlier, $storage, false);
        qv_protect_storage($storage);
        if ($tally['left'] > 0) {
            return $told . 'cannot be moved: the server may not change the form folder, and ' . $tally['left'] .
                ' of its entries could not be moved into this storage folder; ' . qv_earlier_left_advice($storage);
        }
        return $tally['moved'] === 0 ? '' : 'what ' . $told . 'held is now in this storage folder; the ' .
            'emptied folder stays, since the server may not change the form folder';
    }
    $tally = is_dir($storage) ? qv_merge_earlier($taken, $storage, true)
        : array('moved' => 0, 'copied' => 0, 'left' => qv_count_kept($taken));
    qv_protect_storage($storage);
    if ($tally['copied'] + $tally['left'] === 0) {
        return 'what ' . $told . 'held is now in this storage folder';
    }
    $parts = array();
    if ($tally['copied'] > 0) {
        $parts[] = $tally['copied'] . ' of its entries were copied into this storage folder, since the server ' .
            'may not change that folder';
    }
    if ($tally['left'] > 0) {
        $parts[] = $tally['left'] . ' of its entries could not be moved into this storage folder';
    }
    return $told . 'is now "' . $taken . '": ' . implode(', and ', $parts) . '; delete it once you have ' .
        'what you need of it';
}

// What the owner can do about entries that could not leave the earlier
// folder. Where PHP may not write the storage folder, the owner may not
// delete them either (they are PHP's): once PHP may, the next request
// moves them.
function qv_earlier_left_advice(string $storage): string
{
    return count(qv_storage_unwritable($storage)) > 0
        ? 'they move at the next request once the server\'s PHP may write this storage folder'
        : 'move what it holds here and delete it';
}

// A link is renamed, never followed: the folder it leads to is the
// owner's, who may keep it elsewhere for a reason of their own.
function qv_move_earlier_link(string $formFolder, string $earlier, string $storage, string $told): string
{
    $target = (string) @readlink($earlier);
    if (!is_dir($storage)) {
        @mkdir($storage, 0750, true);
        qv_protect_storage($storage);
    }
    $taken = qv_take_earlier($formFolder, $earlier, $storage);
    if ($taken === '') {
        return is_link($earlier) ? $told . 'is a link to "' . $target . '" that cannot be moved: the server ' .
            'may not change the form folder; delete the link' : '';
    }
    return $told . 'was a link to "' . $target . '": the link is now "' . $taken . '", and what it leads to ' .
        'was left as it is';
}

// Takes the earlier folder (or link) away from its name in one rename;
// returns where it went, '' when it could not go.
function qv_take_earlier(string $formFolder, string $earlier, string $storage): string
{
    $taken = $storage . DIRECTORY_SEPARATOR . QV_EARLIER_TAKEN . bin2hex(random_bytes(8));
    if (is_dir($storage) && @rename($earlier, $taken)) {
        return $taken;
    }
    // An owner's storage folder on another file system, or a folder PHP
    // may not write (moving it into another folder changes its ".."): it
    // is taken beside its old name.
    $taken = $formFolder . DIRECTORY_SEPARATOR . QV_EARLIER_MOVING . bin2hex(random_bytes(16));
    return @rename($earlier, $taken) ? $taken : '';
}

// Whether the application could go on writing in the folder as its
// storage folder: a folder, and its subfolders too, never a link; and none
// of what the application writes in refused.
function qv_can_write_storage(string $folder): bool
{
    foreach (array_merge(array(''), QV_STORAGE_SUBFOLDERS) as $sub) {
        if (is_link($sub === '' ? $folder : $folder . DIRECTORY_SEPARATOR . $sub)) {
            return false;
        }
    }
    return is_dir($folder) && count(qv_storage_unwritable($folder)) === 0;
}

// Whether a folder holds nothing but the protection files, in itself and
// (with `$subfolders`) in the storage's subfolders: a storage folder no
// submission reached yet.
function qv_holds_only_protection(string $folder, bool $subfolders = true): bool
{
    $names = @scandir($folder);
    if ($names === false || is_link($folder)) {
        return false;
    }
    foreach ($names as $name) {
        if ($name === '.' || $name === '..' || qv_is_protection_file($folder, $name)) {
            continue;
        }
        $path = $folder . DIRECTORY_SEPARATOR . $name;
        if ($subfolders && in_array($name, QV_STORAGE_SUBFOLDERS, true) && is_dir($path) &&
            qv_holds_only_protection($path, false)) {
            continue;
        }
        return false;
    }
    return true;
}

function qv_is_protection_file(string $folder, string $name): bool
{
    $path = $folder . DIRECTORY_SEPARATOR . $name;
    return in_array($name, QV_PROTECTION_FILES, true) && is_file($path) && !is_link($path);
}

// How many entries a folder still holds besides the protection files, in
// all its folders; one it cannot read counts as one.
function qv_count_kept(string $folder): int
{
    if (!file_exists($folder) && !is_link($folder)) {
        return 0;
    }
    $names = @scandir($folder);
    if ($names === false) {
        return 1;
    }
    $count = 0;
    foreach ($names as $name) {
        $path = $folder . DIRECTORY_SEPARATOR . $name;
        if ($name === '.' || $name === '..' || qv_is_protection_file($folder, $name)) {
            continue;
        }
        $count += is_dir($path) && !is_link($path) ? qv_count_kept($path) : 1;
    }
    return $count;
}

// Empties a folder that holds only protection files (and subfolders that
// do), leaving the folder itself.
function qv_remove_protection(string $folder): void
{
    foreach (QV_STORAGE_SUBFOLDERS as $sub) {
        $path = $folder . DIRECTORY_SEPARATOR . $sub;
        if (is_dir($path) && !is_link($path)) {
            qv_remove_protection($path);
            @rmdir($path);
        }
    }
    foreach (QV_PROTECTION_FILES as $name) {
        $path = $folder . DIRECTORY_SEPARATOR . $name;
        if (is_file($path)) {
            @unlink($path);
        }
    }
}

// Moves what the earlier folder holds into the storage folder; with
// `$copies`, a file that cannot leave it is copied. Returns how many
// entries were moved, copied (and stayed too) and left.
function qv_merge_earlier(string $from, string $into, bool $copies): array
{
    $tally = array('moved' => 0, 'copied' => 0);
    $renamed = array();
    qv_merge_folder($from, $into, $copies, 'root', $tally, $renamed);
    // Counted where they stayed, so that the owner reads what is there.
    $tally['left'] = max(0, qv_count_kept($from) - $tally['copied']);
    return $tally;
}

// Moves what `$from` holds into `$into`, folders merged, and removes the
// folders it emptied. `$kind` is what the folder is in the earlier storage
// folder: its root, "files" (uploads, whose new names go into `$renamed`)
// or "csv" (whose rows follow the uploads' new names).
function qv_merge_folder(string $from, string $into, bool $copies, string $kind, array &$tally,
    array &$renamed): void
{
    $names = @scandir($from);
    if ($names === false) {
        return;
    }
    // The uploads first: the rows that name them are written after.
    usort($names, function (string $a, string $b): int {
        return ($a !== 'files') <=> ($b !== 'files') ?: strcmp($a, $b);
    });
    foreach ($names as $name) {
        $source = $from . DIRECTORY_SEPARATOR . $name;
        if ($name === '.' || $name === '..' || qv_is_protection_file($from, $name)) {
            continue;
        }
        $target = $into . DIRECTORY_SEPARATOR . $name;
        $exists = file_exists($target) || is_link($target);
        if (is_dir($source) && !is_link($source)) {
            if (!$exists && @rename($source, $target)) {
                $tally['moved']++;
                continue;
            }
            // A folder PHP may not write cannot move into another one: it
            // is made there, with an index page before anything is in it,
            // and filled.
            if (!$exists && @mkdir($target, 0750)) {
                qv_protect_folder($target);
                $exists = true;
            }
            if ($exists && is_dir($target) && !is_link($target)) {
                $sub = $kind === 'root' && in_array($name, array('files', 'csv'), true) ? $name : '';
                qv_merge_folder($source, $target, $copies, $sub, $tally, $renamed);
            }
            continue;
        }
        $free = !$exists ? $name : ($kind === 'files' ? qv_free_upload_name($into, $name) : qv_free_name($into, $name));
        $text = $kind === 'csv' && count($renamed) > 0 ? qv_csv_naming_moved_uploads($source, $renamed) : null;
        $outcome = $free === '' ? 'left' : qv_move_file($source, $into . DIRECTORY_SEPARATOR . $free, $copies, $text);
        if ($outcome !== 'left') {
            $tally[$outcome]++;
        }
        if ($outcome !== 'left' && $free !== $name && $kind === 'files') {
            $renamed[$name] = $free;
        }
    }
    qv_leave_emptied_folder($from, $into);
}

// The deny rules and the index page leave a folder last, and only one that
// holds nothing else: as long as anything stayed in it, whatever could not
// move, they keep it from visitors. One the storage folder lacks joins it.
function qv_leave_emptied_folder(string $from, string $into): void
{
    if (!qv_holds_only_protection($from, false)) {
        return;
    }
    foreach (QV_PROTECTION_FILES as $name) {
        $source = $from . DIRECTORY_SEPARATOR . $name;
        $target = $into . DIRECTORY_SEPARATOR . $name;
        if (!qv_is_protection_file($from, $name)) {
            continue;
        }
        if (!file_exists($target) && !is_link($target)) {
            qv_move_file($source, $target, false, null);
        }
        if (file_exists($source)) {
            @unlink($source);
        }
    }
    @rmdir($from);
}

// Moves one file without ever replacing one at the target, which a
// request may have made meanwhile: a hard link, then the old name removed.
// A file PHP may not write, or one written anew (`$text`), is copied
// instead, so that the storage folder's copy is the application's own.
// Returns "moved", "copied" (with `$copies`, where the old name cannot be
// removed) or "left".
function qv_move_file(string $source, string $target, bool $copies, ?string $text): string
{
    if ($text === null && (is_link($source) || is_writable($source)) && @link($source, $target)) {
        if (@unlink($source)) {
            return 'moved';
        }
        @unlink($target);
        return 'left';
    }
    if (is_link($source) || !qv_copy_file($source, $target, $text)) {
        return 'left';
    }
    if (@unlink($source)) {
        return 'moved';
    }
    if ($copies) {
        return 'copied';
    }
    // Still at its public name, the file would be copied again at the next
    // request: it is left for the owner instead.
    @unlink($target);
    return 'left';
}

// Writes the file (or `$text`) to a new file `$target`; false when it
// cannot, leaving no part of it.
function qv_copy_file(string $source, string $target, ?string $text): bool
{
    $out = @fopen($target, 'xb');
    if ($out === false) {
        return false;
    }
    if ($text !== null) {
        $done = @fwrite($out, $text) === strlen($text);
    } else {
        $in = @fopen($source, 'rb');
        $done = $in !== false && @stream_copy_to_stream($in, $out) === @filesize($source);
        if ($in !== false) {
            fclose($in);
        }
    }
    $done = fclose($out) && $done;
    if (!$done) {
        @unlink($target);
    }
    return $done;
}

// A name beside `$name` in the folder that nothing has: "form-results
// (earlier export).csv", then with a number.
function qv_free_name(string $folder, string $name): string
{
    $dot = strrpos($name, '.');
    $stem = $dot === false || $dot === 0 ? $name : substr($name, 0, $dot);
    $extension = $dot === false || $dot === 0 ? '' : substr($name, $dot);
    for ($n = 1; $n <= 100; $n++) {
        $free = $stem . ' (earlier export' . ($n > 1 ? ' ' . $n : '') . ')' . $extension;
        if (!file_exists($folder . DIRECTORY_SEPARATOR . $free) && !is_link($folder . DIRECTORY_SEPARATOR . $free)) {
            return $free;
        }
    }
    return '';
}

// An upload whose name is taken gets another of the uploads' kind (its
// time kept, new random digits): the records name an upload by the part of
// the cell before its first blank.
function qv_free_upload_name(string $folder, string $name): string
{
    if (preg_match(QV_UPLOAD_NAME, $name, $m) !== 1) {
        return qv_free_name($folder, $name);
    }
    for ($n = 0; $n < 10; $n++) {
        $free = $m[1] . '-' . bin2hex(random_bytes(8)) . '.bin';
        if (!file_exists($folder . DIRECTORY_SEPARATOR . $free)) {
            return $free;
        }
    }
    return '';
}

// The CSV file with every cell that names a renamed upload ("<stored>" or
// "<stored> (<visitor's name>)") naming its new name; null when no cell
// does or the file cannot be read.
function qv_csv_naming_moved_uploads(string $path, array $renamed): ?string
{
    $in = @fopen($path, 'rb');
    if ($in === false) {
        return null;
    }
    $out = fopen('php://temp', 'w+b');
    $changed = false;
    $first = true;
    while (($row = fgetcsv($in, 0, ',', '"', '')) !== false) {
        if ($row === array(null)) {
            continue;
        }
        $bom = $first && strncmp((string) $row[0], "\xEF\xBB\xBF", 3) === 0;
        if ($bom) {
            $row[0] = substr((string) $row[0], 3);
            fwrite($out, "\xEF\xBB\xBF");
        }
        $first = false;
        foreach ($row as $i => $cell) {
            $stored = explode(' ', (string) $cell, 2)[0];
            if (isset($renamed[$stored]) && ($cell === $stored || substr((string) $cell, strlen($stored), 2) === ' (')) {
                $row[$i] = $renamed[$stored] . substr((string) $cell, strlen($stored));
                $changed = true;
            }
        }
        fputcsv($out, $row, ',', '"', '');
    }
    fclose($in);
    rewind($out);
    $text = (string) stream_get_contents($out);
    fclose($out);
    return $changed ? $text : null;
}
