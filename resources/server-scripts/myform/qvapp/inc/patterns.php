<?php
// The owner's pattern of a field, checked here as the page checks it. The
// page's script matches the whole value against the pattern the way the
// browser's own pattern check does: as a JavaScript regular expression in
// its Unicode mode, or, for a pattern that mode refuses (such as "\-"
// outside brackets), in the older mode browsers also know. PCRE reads many
// of the same signs differently ("$" before a final line feed, "\v", "\s",
// "[^]", "[[:alpha:]]", "\u0041", "\d" over other scripts' digits, "\p{l}",
// case-insensitive letters, a reference to a group of an earlier round of
// a repetition) and lacks others, so the pattern is not handed to PCRE as
// it is: it is read here by the JavaScript grammar of the mode the page
// uses, and written again in PCRE, every literal character as its code
// point (which leaves no delimiter or sign of PCRE's own in it), every set
// written out (patternsets.php). In the older mode the value is read as the
// browser reads it there, by UTF-16 units.
//
// What PCRE cannot say the same way (a lookbehind of no fixed length, a
// count beyond 65535, a reference where case is ignored or within a
// lookbehind, a reference to a group repeated elsewhere) leaves the pattern
// without a reading: its values are refused. The editor refuses such
// patterns with a message of its own (qv-pattern.js), so only a pattern
// edited by hand in form.cfg reaches this.
declare(strict_types=1);

require_once __DIR__ . '/patternsets.php';
require_once __DIR__ . '/patternescapes.php';

// array('regex' => the PCRE that matches what the page's check accepts,
// 'units' => whether the value is read by UTF-16 units), or null when the
// pattern has none: the page's script cannot read it, or it holds what
// PCRE cannot say.
function qv_pattern_regex(string $pattern): ?array
{
    static $made = array();
    if (array_key_exists($pattern, $made)) {
        return $made[$pattern];
    }
    $regex = null;
    if (preg_match('//u', $pattern) === 1) {
        // The page's script wraps the pattern just so; reading it wrapped
        // keeps a pattern like "a)|(b" meaning what it means there.
        $source = '^(?:' . $pattern . ')$';
        foreach (array(true, false) as $unicode) {
            $translation = new QvPatternTranslation($source, $unicode);
            $pcre = $translation->pcre();
            if ($pcre !== null || !$translation->otherModeMayRead()) {
                // (*UTF) without the "u" modifier: PHP's modifier also gives
                // "\d", "\w" and "\b" every script's letters and digits,
                // which JavaScript's never have.
                $regex = $pcre === null ? null : array('regex' => '/(*UTF)' . $pcre . '/', 'units' => !$unicode);
                break;
            }
        }
    }
    if ($regex !== null && @preg_match($regex['regex'], '') === false) {
        $regex = null;
    }
    $made[$pattern] = $regex;
    return $regex;
}

// One reading of a JavaScript pattern in one mode.
final class QvPatternTranslation
{
    use QvPatternEscapes;

    // JavaScript's white space ("\s"), as the inside of a PCRE class.
    private const SPACE = '\x{9}-\x{D}\x{20}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}' .
        '\x{205F}\x{3000}\x{FEFF}';
    // The line terminators: what "." does not match, what "^" and "$" see
    // where lines count.
    private const LINES = '\x{A}\x{D}\x{2028}\x{2029}';
    private const SYNTAX = '^$\.*+?()[]{}|/';
    private const DIGITS = '0123456789';
    private const HEX = '0123456789ABCDEFabcdef';
    private const LETTERS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz';
    // A group's name on a PCRE older than 10.40, which knows neither
    // ID_Start nor ID_Continue: letters and digits.
    private const OLDER_NAME = '/^[\p{L}$_][\p{L}\p{N}$_\x{200C}\x{200D}]*$/u';
    // The longest set written where it stands; a longer one is written
    // once and called (shared()). The editor's estimate of the size PCRE
    // compiles (qv-pattern.js) counts on it.
    private const INLINE_SET = 48;

    /** @var string[] */
    private $chars;
    private $unicode;
    private $at = 0;
    private $groups = 0;
    /** @var array<string, int[]> the groups of each name */
    private $names = array();
    /** @var array<int, array{0: int, 1: int}> each group's place in the pattern */
    private $spans = array();
    /** @var array<int, array{0: int, 1: int}> the places of the lookbehinds */
    private $behinds = array();
    /** @var array<int, array{0: int, 1: int[]}> each reference's place and groups */
    private $references = array();
    // The modifiers in force: "i", "m" and "s".
    private $flags = '';
    private $behind = 0;
    /** @var string[] the groups called once per round of a repetition, and the long sets */
    private $defined = array();
    /** @var array<string, string> the long sets written once, by their names */
    private $sets = array();
    // Whether the failure was this mode's grammar (the other mode may read
    // the pattern) or something PCRE cannot say (no mode helps).
    private $grammar = true;

    public function __construct(string $source, bool $unicode)
    {
        preg_match_all('/./us', $source, $m);
        $this->unicode = $unicode;
        $this->chars = array();
        foreach ($m[0] as $c) {
            $code = QvPatternSets::codePoint($c);
            if ($unicode || $code < 0x10000) {
                $this->chars[] = $c;
                continue;
            }
            // The older mode reads the pattern by UTF-16 units too.
            $code -= 0x10000;
            $this->chars[] = QvPatternSets::utf8(QV_PATTERN_UNITS + ($code >> 10));
            $this->chars[] = QvPatternSets::utf8(QV_PATTERN_UNITS + 0x400 + ($code & 0x3FF));
        }
    }

    public function pcre(): ?string
    {
        try {
            $this->findGroups();
            $out = $this->disjunction();
            if ($this->at < count($this->chars)) {
                $this->refuse();
            }
            return $out . (count($this->defined) > 0 ? '(?(DEFINE)' . implode('', $this->defined) . ')' : '');
        } catch (UnexpectedValueException $e) {
            return null;
        }
    }

    public function otherModeMayRead(): bool
    {
        return $this->unicode && $this->grammar;
    }

    // ------------------------------------------------------------ reading

    private function refuse(bool $grammar = true): void
    {
        $this->grammar = $grammar;
        throw new UnexpectedValueException();
    }

    private function peek(int $ahead = 0): string
    {
        $i = $this->at + $ahead;
        return $i < count($this->chars) ? $this->chars[$i] : '';
    }

    private function next(): string
    {
        $c = $this->peek();
        if ($c === '') {
            $this->refuse();
        }
        $this->at++;
        return $c;
    }

    private function eat(string $text): bool
    {
        $length = strlen($text);
        for ($i = 0; $i < $length; $i++) {
            if ($this->peek($i) !== $text[$i]) {
                return false;
            }
        }
        $this->at += $length;
        return true;
    }

    // The code point of a character of the pattern; in the older mode a
    // unit of a character beyond U+FFFF as that unit.
    private function code(string $c): int
    {
        $code = QvPatternSets::codePoint($c);
        return !$this->unicode && $code >= QV_PATTERN_UNITS ? $code - QV_PATTERN_UNITS + 0xD800 : $code;
    }

    // The capturing groups, their names and places, the lookbehinds and
    // the references, found before reading: a reference may come before
    // its group, and what a repetition may do depends on the references
    // outside it. Two groups may share a name only where they cannot both
    // take part in a match: in different alternatives.
    private function findGroups(): void
    {
        $count = count($this->chars);
        $inClass = false;
        // Open parentheses: array(start, group or 0, lookbehind); the
        // alternative each level is in, by level.
        $open = array();
        $path = array(array(0, 0));
        $levels = 0;
        $paths = array();
        $found = array();
        for ($i = 0; $i < $count; $i++) {
            $c = $this->chars[$i];
            if ($c === '\\') {
                $next = $this->chars[$i + 1] ?? '';
                if (!$inClass && self::is(self::DIGITS, $next) && $next !== '0') {
                    $number = '';
                    for ($j = $i + 1; $j < $count && self::is(self::DIGITS, $this->chars[$j]); $j++) {
                        $number .= $this->chars[$j];
                    }
                    $found[] = array($i, $number, null);
                } elseif (!$inClass && $next === 'k' && ($this->chars[$i + 2] ?? '') === '<') {
                    for ($j = $i + 3; $j < $count && $this->chars[$j] !== '>'; $j++) {
                    }
                    $found[] = array($i, null, $this->groupName($i + 3, $j));
                }
                $i++;
            } elseif ($inClass) {
                $inClass = $c !== ']';
            } elseif ($c === '[') {
                $inClass = true;
            } elseif ($c === '|') {
                $path[count($path) - 1][1]++;
            } elseif ($c === ')') {
                $entry = array_pop($open);
                if ($entry !== null) {
                    array_pop($path);
                    if ($entry[1] > 0) {
                        $this->spans[$entry[1]] = array($entry[0], $i + 1);
                    }
                    if ($entry[2]) {
                        $this->behinds[] = array($entry[0], $i + 1);
                    }
                }
            } elseif ($c === '(') {
                $group = 0;
                $question = ($this->chars[$i + 1] ?? '') === '?';
                $angle = $question && ($this->chars[$i + 2] ?? '') === '<';
                $look = $this->chars[$i + 3] ?? '';
                if (!$question) {
                    $group = ++$this->groups;
                } elseif ($angle && $look !== '=' && $look !== '!') {
                    $group = ++$this->groups;
                    for ($j = $i + 3; $j < $count && $this->chars[$j] !== '>'; $j++) {
                    }
                    $name = $this->groupName($i + 3, $j);
                    if ($name === null) {
                        $this->refuse();
                    }
                    foreach ($this->names[$name] ?? array() as $other) {
                        if (!self::exclusive($paths[$other], $path)) {
                            $this->refuse();
                        }
                    }
                    $this->names[$name][] = $group;
                }
                if ($group > 0) {
                    $paths[$group] = $path;
                }
                $open[] = array($i, $group, $angle && ($look === '=' || $look === '!'));
                $path[] = array(++$levels, 0);
            }
        }
        foreach ($found as $reference) {
            list($at, $number, $name) = $reference;
            if ($number !== null && self::compareNumbers($number, (string) $this->groups) <= 0) {
                $this->references[] = array($at, array((int) $number));
            } elseif ($name !== null && isset($this->names[$name])) {
                $this->references[] = array($at, $this->names[$name]);
            }
        }
    }

    // The name written between `$from` and `$to` (a group's or a
    // reference's) as the page's grammar reads it, where "\u0061", "\u{61}"
    // and the two halves of a character beyond U+FFFF, written or escaped,
    // stand for the character; null when it is no name.
    private function groupName(int $from, int $to): ?string
    {
        $codes = array();
        for ($i = $from; $i < $to; $i++) {
            $c = $this->chars[$i];
            if ($c !== '\\') {
                $codes[] = $this->code($c);
                continue;
            }
            if (($this->chars[$i + 1] ?? '') !== 'u') {
                return null;
            }
            $hex = '';
            if (($this->chars[$i + 2] ?? '') === '{') {
                for ($j = $i + 3; $j < $to && $this->chars[$j] !== '}'; $j++) {
                    $hex .= $this->chars[$j];
                }
                $i = $j;
                $valid = self::is(self::HEX, $hex) && strlen(ltrim($hex, '0')) <= 6 && hexdec($hex) <= 0x10FFFF;
            } else {
                $hex = implode('', array_slice($this->chars, $i + 2, 4));
                $i += 5;
                $valid = strlen($hex) === 4 && self::is(self::HEX, $hex);
            }
            if (!$valid || $i >= $to) {
                return null;
            }
            $codes[] = (int) hexdec($hex);
        }
        $name = '';
        for ($i = 0; $i < count($codes); $i++) {
            $code = $codes[$i];
            $low = $codes[$i + 1] ?? 0;
            if ($code >= 0xD800 && $code <= 0xDBFF && $low >= 0xDC00 && $low <= 0xDFFF) {
                $code = 0x10000 + (($code - 0xD800) << 10) + ($low - 0xDC00);
                $i++;
            } elseif ($code >= 0xD800 && $code <= 0xDFFF) {
                return null;
            }
            $name .= QvPatternSets::utf8($code);
        }
        // JavaScript's identifiers, by the browser's Unicode.
        $start = QvPatternSets::one(QvPatternSets::propertySet('ID_Start'));
        $continue = QvPatternSets::one(QvPatternSets::propertySet('ID_Continue'));
        $valid = @preg_match('/(*UTF)^(?:' . $start . '|[$_])(?:' . $continue . '|[$\x{200C}\x{200D}])*$/', $name);
        if ($valid === false) {
            $valid = preg_match(self::OLDER_NAME, $name);
        }
        return $valid === 1 ? $name : null;
    }

    // Whether two groups' paths of (level, alternative) part in
    // alternatives of one level: then they never both take part.
    private static function exclusive(array $a, array $b): bool
    {
        for ($i = 0; $i < min(count($a), count($b)); $i++) {
            if ($a[$i] !== $b[$i]) {
                return $a[$i][0] === $b[$i][0];
            }
        }
        return false;
    }

    private function disjunction(): string
    {
        $parts = array($this->alternative());
        while ($this->eat('|')) {
            $parts[] = $this->alternative();
        }
        return implode('|', $parts);
    }

    private function alternative(): string
    {
        $out = '';
        while (!in_array($this->peek(), array('', '|', ')'), true)) {
            $out .= $this->term();
        }
        return $out;
    }

    private function term(): string
    {
        $c = $this->peek();
        if ($c === '^' || $c === '$' || ($c === '\\' && in_array($this->peek(1), array('b', 'B'), true))) {
            $this->at += $c === '\\' ? 2 : 1;
            $assertion = $this->assertion($this->chars[$this->at - 1]);
            if ($this->quantifierAhead()) {
                $this->refuse();
            }
            return $assertion;
        }
        if ($c === '(') {
            return $this->group();
        }
        if ($c === '.') {
            $this->at++;
            $dot = strpos($this->flags, 's') !== false ? '(?s:.)' : '[^' . self::LINES . ']';
            return $this->quantified($dot);
        }
        if ($c === '[') {
            $this->at++;
            return $this->quantified($this->characterClass());
        }
        if ($c === '\\') {
            $this->at++;
            return $this->quantified($this->atomEscape());
        }
        if (in_array($c, array('*', '+', '?'), true) || ($c === '{' && $this->quantifierAhead())) {
            $this->refuse();
        }
        if ($this->unicode && in_array($c, array('{', '}', ']'), true)) {
            $this->refuse();
        }
        $this->at++;
        return $this->quantified($this->set(array(array($this->code($c), $this->code($c))), false));
    }

    // "^", "$", "\b" or "\B", as the modifiers in force read them.
    private function assertion(string $c): string
    {
        $lines = strpos($this->flags, 'm') !== false;
        if ($c === '^') {
            return $lines ? '(?<![^' . self::LINES . '])' : '^';
        }
        if ($c === '$') {
            return $lines ? '(?=[' . self::LINES . ']|\z)' : '\z';
        }
        if (!$this->unicode || strpos($this->flags, 'i') === false) {
            return '\\' . $c;
        }
        // Where case is ignored, the Unicode mode's word characters include
        // two that fold to ASCII letters.
        $word = '[\w' . QvPatternSets::WORD_FOLDED . ']';
        return $c === 'b' ? '(?:(?<=' . $word . ')(?!' . $word . ')|(?<!' . $word . ')(?=' . $word . '))'
            : '(?:(?<=' . $word . ')(?=' . $word . ')|(?<!' . $word . ')(?!' . $word . '))';
    }

    private function group(): string
    {
        $start = $this->at;
        $this->at++;
        if ($this->eat('?<=') || $this->eat('?<!')) {
            $this->behind++;
            $atom = '(?<' . $this->chars[$this->at - 1] . $this->disjunction() . $this->close();
            $this->behind--;
            if ($this->quantifierAhead()) {
                $this->refuse();
            }
            return $atom;
        }
        if ($this->eat('?=') || $this->eat('?!')) {
            $atom = '(?' . $this->chars[$this->at - 1] . $this->disjunction() . $this->close();
            if ($this->unicode && $this->quantifierAhead()) {
                $this->refuse();
            }
            return $this->repeated($atom, $start, 0);
        }
        if ($this->eat('?:')) {
            return $this->repeated('(?:' . $this->disjunction() . $this->close(), $start, 0);
        }
        if ($this->peek() === '?' && $this->peek(1) !== '<') {
            $this->at++;
            return $this->modified($start);
        }
        $number = 0;
        foreach ($this->spans as $group => $span) {
            if ($span[0] === $start) {
                $number = $group;
            }
        }
        if ($this->eat('?<')) {
            // The group is numbered as JavaScript numbers it; its name
            // was read with the others.
            while ($this->next() !== '>') {
            }
        }
        return $this->repeated('(?<q' . $number . '>' . $this->disjunction() . $this->close(), $start, $number);
    }

    // A group with modifiers, "(?i:...)", "(?-i:...)", after its "?".
    private function modified(int $start): string
    {
        $on = '';
        $off = '';
        while (strpos('ims', $this->peek()) !== false && $this->peek() !== '') {
            $on .= $this->next();
        }
        $dash = $this->eat('-');
        while ($dash && strpos('ims', $this->peek()) !== false && $this->peek() !== '') {
            $off .= $this->next();
        }
        $all = $on . $off;
        if (!$this->eat(':') || ($dash && $all === '') || $on . $off === '' ||
            count(array_unique(str_split($all))) !== strlen($all)) {
            $this->refuse();
        }
        $saved = $this->flags;
        $this->flags = str_replace(str_split($off), '', $this->flags . $on);
        $atom = '(?:' . $this->disjunction() . $this->close();
        $this->flags = $saved;
        return $this->repeated($atom, $start, 0);
    }

    private function close(): string
    {
        if (!$this->eat(')')) {
            $this->refuse();
        }
        return ')';
    }

    // A group with its quantifier. JavaScript starts each round of a
    // repetition with the groups inside it unset, PCRE keeps what an
    // earlier round matched: where a reference inside sees a group inside,
    // each round calls the group afresh (a call's groups are unset at its
    // start and again after it); where a reference outside sees a group
    // inside, PCRE cannot say it.
    private function repeated(string $atom, int $start, int $number): string
    {
        $quantifier = $this->quantifier();
        if ($quantifier === '') {
            return $atom;
        }
        $end = $this->at;
        $inside = array();
        foreach ($this->spans as $group => $span) {
            if ($span[0] >= $start && $span[0] < $end) {
                $inside[] = $group;
            }
        }
        $within = false;
        $outside = false;
        foreach ($this->references as $reference) {
            list($at, $groups) = $reference;
            $seen = array_values(array_intersect($groups, $inside));
            if (count($seen) === 0) {
                continue;
            }
            if ($at > $start && $at < $end) {
                $within = true;
            } elseif ($seen !== array($number) || $number === 0) {
                $this->refuse(false);
            } else {
                $outside = true;
            }
        }
        if (!$within) {
            return $atom . $quantifier;
        }
        if ($outside) {
            $this->refuse(false);
        }
        $name = 'qd' . count($this->defined);
        $this->defined[] = '(?<' . $name . '>' . $atom . ')';
        return '(?:(?&' . $name . '))' . $quantifier;
    }

    // A set, or a reference, with its quantifier. A long set is called
    // (shared()), and PCRE writes a call out as often as a count in braces
    // says: a set that is one class is written once with its count. (One
    // that is more, a property the browser's Unicode changed both ways, is
    // called as often as its count.)
    private function quantified(string $atom): string
    {
        $quantifier = $this->quantifier();
        // Any character: the count within the group, which PCRE would
        // otherwise write out as often as it says.
        if ($atom === '(?s:.)') {
            return '(?s:.' . $quantifier . ')';
        }
        $set = array_search(substr($atom, 3, -1), $this->sets, true);
        if ($quantifier === '' || $quantifier[0] !== '{' || strpos($atom, '(?&qs') !== 0 || $set === false ||
            $set[0] !== '[') {
            return $atom . $quantifier;
        }
        return $this->shared($set . $quantifier);
    }

    private function quantifierAhead(): bool
    {
        $saved = $this->at;
        $found = $this->quantifier() !== '';
        $this->at = $saved;
        return $found;
    }

    private function quantifier(): string
    {
        $c = $this->peek();
        if ($c === '*' || $c === '+' || $c === '?') {
            $this->at++;
            return $c . ($this->eat('?') ? '?' : '');
        }
        if ($c !== '{') {
            return '';
        }
        $saved = $this->at;
        $this->at++;
        $low = $this->digits();
        $high = $low;
        if ($low !== '' && $this->eat(',')) {
            $high = $this->digits();
        }
        if ($low === '' || !$this->eat('}')) {
            $this->at = $saved;
            return '';
        }
        if ($high !== '' && self::compareNumbers($low, $high) > 0) {
            $this->refuse();
        }
        $range = $low === $high ? '{' . $low . '}' : '{' . $low . ',' . $high . '}';
        return $range . ($this->eat('?') ? '?' : '');
    }

    private function digits(): string
    {
        $out = '';
        while (self::is(self::DIGITS, $this->peek())) {
            $out .= $this->next();
        }
        return $out;
    }

    // ------------------------------------------------------------ escapes

    private function atomEscape(): string
    {
        $c = $this->next();
        if (self::is(self::DIGITS, $c) && $c !== '0') {
            $this->at--;
            $number = $this->digits();
            if (self::compareNumbers($number, (string) $this->groups) <= 0) {
                return $this->reference(array((int) $number));
            }
            if ($this->unicode) {
                $this->refuse();
            }
            $this->at -= strlen($number);
            $code = $this->legacyOctal();
            return $this->set(array(array($code, $code)), false);
        }
        if ($c === 'k' && ($this->unicode || count($this->names) > 0)) {
            if (!$this->eat('<')) {
                $this->refuse();
            }
            $start = $this->at;
            while ($this->next() !== '>') {
            }
            $name = $this->groupName($start, $this->at - 1);
            if ($name === null || !isset($this->names[$name])) {
                $this->refuse();
            }
            return $this->reference($this->names[$name]);
        }
        $set = $this->setEscape($c);
        if ($set !== null) {
            return $this->set(array(), false, array($set));
        }
        $code = $this->characterEscape($c, false);
        return $this->set(array(array($code, $code)), false);
    }

    // A reference to the groups (one, or those of one name, of which at most
    // one takes part): a group that has not matched (yet) matches the empty
    // text in JavaScript; in PCRE a reference to it fails.
    private function reference(array $groups): string
    {
        // Case-insensitive references compare by PCRE's case rules, and a
        // lookbehind's by JavaScript's reading from right to left.
        if (strpos($this->flags, 'i') !== false || $this->behind > 0) {
            $this->refuse(false);
        }
        foreach ($groups as $group) {
            foreach ($this->behinds as $behind) {
                $at = isset($this->spans[$group]) ? $this->spans[$group][0] : -1;
                if ($at > $behind[0] && $at < $behind[1]) {
                    $this->refuse(false);
                }
            }
        }
        $out = '';
        foreach (array_reverse($groups) as $group) {
            $out = '(?(<q' . $group . '>)\k<q' . $group . '>' . ($out === '' ? '' : '|' . $out) . ')';
        }
        return '(?:' . $out . ')';
    }

    // ------------------------------------------------------------- helpers

    // Whether a text is not empty and has only the characters of `$set`
    // (PHP's ctype functions are not on every server).
    private static function is(string $set, string $text): bool
    {
        return $text !== '' && strspn($text, $set) === strlen($text);
    }

    private static function compareNumbers(string $a, string $b): int
    {
        $a = ltrim($a, '0');
        $b = ltrim($b, '0');
        return strlen($a) === strlen($b) ? strcmp($a, $b) <=> 0 : strlen($a) <=> strlen($b);
    }
}
