<?php
// The owner's pattern of a field, checked here as the page checks it. The
// page's script matches the whole value against the pattern the way the
// browser's own pattern check does: as a JavaScript regular expression in
// its Unicode mode, or, for a pattern that mode refuses (such as "\-"
// outside brackets), in the older mode browsers also know. PCRE reads many
// of the same signs differently ("$" before a final line feed, "\v", "\s",
// "[^]", "[[:alpha:]]", "\u0041", "\d" over other scripts' digits) and
// lacks others, so the pattern is not handed to PCRE as it is: it is read
// here by the JavaScript grammar of the mode the page uses, and written
// again in PCRE, every literal character as its code point (which leaves
// no delimiter or sign of PCRE's own in it). One difference stays: in the
// older mode the browser counts a character beyond U+FFFF as two, PCRE as
// one.
declare(strict_types=1);

// The PCRE that matches what the page's check accepts, or null when the
// pattern has none: the page's script cannot read it, or it holds what PCRE
// cannot say.
function qv_pattern_regex(string $pattern): ?string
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
                $regex = $pcre === null ? null : '/(*UTF)' . $pcre . '/';
                break;
            }
        }
    }
    if ($regex !== null && @preg_match($regex, '') === false) {
        $regex = null;
    }
    $made[$pattern] = $regex;
    return $regex;
}

// One reading of a JavaScript pattern in one mode.
final class QvPatternTranslation
{
    // JavaScript's white space ("\s"), as the inside of a PCRE class.
    private const SPACE = '\x{9}-\x{D}\x{20}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}' .
        '\x{205F}\x{3000}\x{FEFF}';
    // What "." does not match in JavaScript: the line terminators.
    private const DOT = '[^\x{A}\x{D}\x{2028}\x{2029}]';
    private const SYNTAX = '^$\.*+?()[]{}|/';
    private const DIGITS = '0123456789';
    private const HEX = '0123456789ABCDEFabcdef';
    private const LETTERS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz';
    // The long names of the general categories, which PCRE knows only by
    // their short ones.
    private const CATEGORIES = array(
        'Cased_Letter' => 'L&', 'LC' => 'L&', 'Close_Punctuation' => 'Pe', 'Connector_Punctuation' => 'Pc',
        'Control' => 'Cc', 'cntrl' => 'Cc', 'Currency_Symbol' => 'Sc', 'Dash_Punctuation' => 'Pd',
        'Decimal_Number' => 'Nd', 'digit' => 'Nd', 'Enclosing_Mark' => 'Me', 'Final_Punctuation' => 'Pf',
        'Format' => 'Cf', 'Initial_Punctuation' => 'Pi', 'Letter' => 'L', 'Letter_Number' => 'Nl',
        'Line_Separator' => 'Zl', 'Lowercase_Letter' => 'Ll', 'Mark' => 'M', 'Combining_Mark' => 'M',
        'Math_Symbol' => 'Sm', 'Modifier_Letter' => 'Lm', 'Modifier_Symbol' => 'Sk',
        'Nonspacing_Mark' => 'Mn', 'Number' => 'N', 'Open_Punctuation' => 'Ps', 'Other' => 'C',
        'Other_Letter' => 'Lo', 'Other_Number' => 'No', 'Other_Punctuation' => 'Po', 'Other_Symbol' => 'So',
        'Paragraph_Separator' => 'Zp', 'Private_Use' => 'Co', 'Punctuation' => 'P', 'punct' => 'P',
        'Separator' => 'Z', 'Space_Separator' => 'Zs', 'Spacing_Mark' => 'Mc', 'Surrogate' => 'Cs',
        'Symbol' => 'S', 'Titlecase_Letter' => 'Lt', 'Unassigned' => 'Cn', 'Uppercase_Letter' => 'Lu',
    );

    /** @var string[] */
    private $chars;
    private $unicode;
    private $at = 0;
    private $groups = 0;
    /** @var array<string, int> */
    private $names = array();
    // Whether the failure was this mode's grammar (the other mode may read
    // the pattern) or something PCRE cannot say (no mode helps).
    private $grammar = true;

    public function __construct(string $source, bool $unicode)
    {
        preg_match_all('/./us', $source, $m);
        $this->chars = $m[0];
        $this->unicode = $unicode;
    }

    public function pcre(): ?string
    {
        try {
            $this->findGroups();
            $out = $this->disjunction();
            if ($this->at < count($this->chars)) {
                $this->refuse();
            }
            return $out;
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

    // The capturing groups and their names, counted before reading: a
    // backreference may come before its group.
    private function findGroups(): void
    {
        $count = count($this->chars);
        $inClass = false;
        for ($i = 0; $i < $count; $i++) {
            $c = $this->chars[$i];
            if ($c === '\\') {
                $i++;
            } elseif ($inClass) {
                $inClass = $c !== ']';
            } elseif ($c === '[') {
                $inClass = true;
            } elseif ($c === '(' && ($this->chars[$i + 1] ?? '') !== '?') {
                $this->groups++;
            } elseif ($c === '(' && ($this->chars[$i + 2] ?? '') === '<' &&
                !in_array($this->chars[$i + 3] ?? '', array('=', '!'), true)) {
                $this->groups++;
                $name = '';
                for ($j = $i + 3; $j < $count && $this->chars[$j] !== '>'; $j++) {
                    $name .= $this->chars[$j];
                }
                if (isset($this->names[$name]) ||
                    preg_match('/^[\p{L}$_][\p{L}\p{N}$_\x{200C}\x{200D}]*$/u', $name) !== 1) {
                    $this->refuse();
                }
                $this->names[$name] = $this->groups;
            }
        }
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
            $assertion = $c === '^' ? '^' : ($c === '$' ? '\z' : '\\' . $this->chars[$this->at - 1]);
            if ($this->quantifierAhead()) {
                $this->refuse();
            }
            return $assertion;
        }
        if ($c === '(') {
            $this->at++;
            if ($this->eat('?<=') || $this->eat('?<!')) {
                $atom = '(?<' . $this->chars[$this->at - 1] . $this->disjunction() . $this->close();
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
                return $atom . $this->quantifier();
            }
            if ($this->eat('?:')) {
                return '(?:' . $this->disjunction() . $this->close() . $this->quantifier();
            }
            if ($this->eat('?<')) {
                // The group is numbered as JavaScript numbers it; its name
                // was read with the others.
                while ($this->next() !== '>') {
                }
            } elseif ($this->peek() === '?') {
                $this->refuse();
            }
            return '(' . $this->disjunction() . $this->close() . $this->quantifier();
        }
        if ($c === '.') {
            $this->at++;
            return self::DOT . $this->quantifier();
        }
        if ($c === '[') {
            $this->at++;
            return $this->characterClass() . $this->quantifier();
        }
        if ($c === '\\') {
            $this->at++;
            return $this->atomEscape() . $this->quantifier();
        }
        if (in_array($c, array('*', '+', '?'), true) || ($c === '{' && $this->quantifierAhead())) {
            $this->refuse();
        }
        if ($this->unicode && in_array($c, array('{', '}', ']'), true)) {
            $this->refuse();
        }
        $this->at++;
        return self::literal(self::codePoint($c)) . $this->quantifier();
    }

    private function close(): string
    {
        if (!$this->eat(')')) {
            $this->refuse();
        }
        return ')';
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
                // A group that has not matched (yet) matches the empty
                // text in JavaScript; in PCRE a reference to it fails.
                return '(?:(?(' . $number . ')\g{' . $number . '}))';
            }
            if ($this->unicode) {
                $this->refuse();
            }
            $this->at -= strlen($number);
            return self::literal($this->legacyOctal());
        }
        if ($c === 'k' && ($this->unicode || count($this->names) > 0)) {
            if (!$this->eat('<')) {
                $this->refuse();
            }
            $name = '';
            while (($n = $this->next()) !== '>') {
                $name .= $n;
            }
            if (!isset($this->names[$name])) {
                $this->refuse();
            }
            $number = $this->names[$name];
            return '(?:(?(' . $number . ')\g{' . $number . '}))';
        }
        $set = $this->setEscape($c);
        if ($set !== null) {
            return $set[0] === '^' ? '[^' . substr($set, 1) . ']' : '[' . $set . ']';
        }
        return self::literal($this->characterEscape($c, false));
    }

    // A class escape ("\d", "\s", "\p{L}" ...) as the inside of a PCRE
    // class, "^" first when it is a complement; null for other escapes.
    private function setEscape(string $c): ?string
    {
        switch ($c) {
            case 'd':
            case 'D':
            case 'w':
            case 'W':
                // ASCII only, as in JavaScript: no "u" modifier gives PCRE
                // its Unicode classes.
                return '\\' . $c;
            case 's':
                return self::SPACE;
            case 'S':
                return '^' . self::SPACE;
            case 'p':
            case 'P':
                return $this->unicode ? $this->property($c === 'P') : null;
        }
        return null;
    }

    private function property(bool $negated): string
    {
        if (!$this->eat('{')) {
            $this->refuse();
        }
        $name = '';
        while (($n = $this->next()) !== '}') {
            $name .= $n;
        }
        if (preg_match('/^[A-Za-z_]+(=[A-Za-z0-9_]+)?$/', $name) !== 1) {
            $this->refuse();
        }
        $parts = explode('=', $name);
        if (count($parts) === 2 && in_array($parts[0], array('General_Category', 'gc'), true)) {
            $name = $parts[1];
        } elseif (count($parts) === 2 && in_array($parts[0], array('Script', 'sc', 'Script_Extensions', 'scx'), true)) {
            $name = ($parts[0][0] === 'S' ? ($parts[0] === 'Script' ? 'sc' : 'scx') : $parts[0]) . '=' . $parts[1];
        } elseif (count($parts) === 2) {
            $this->refuse();
        }
        if ($name === 'Assigned') {
            return ($negated ? '' : '^') . '\p{Cn}';
        }
        $name = self::CATEGORIES[$name] ?? $name;
        return '\\' . ($negated ? 'P' : 'p') . '{' . $name . '}';
    }

    // The code point of a character escape after its backslash, `$c` read.
    private function characterEscape(string $c, bool $inClass): int
    {
        $controls = array('f' => 12, 'n' => 10, 'r' => 13, 't' => 9, 'v' => 11);
        if (isset($controls[$c])) {
            return $controls[$c];
        }
        if ($c === 'c') {
            $letter = $this->peek();
            $inClassToo = !$this->unicode && $inClass && ($letter === '_' || self::is(self::DIGITS, $letter));
            if (self::is(self::LETTERS, $letter) || $inClassToo) {
                $this->at++;
                return ord($letter) % 32;
            }
            if ($this->unicode) {
                $this->refuse();
            }
            // "\c" before anything else is a backslash; the "c" follows.
            $this->at--;
            return 0x5C;
        }
        if ($c === '0' && !self::is(self::DIGITS, $this->peek())) {
            return 0;
        }
        if (self::is(self::DIGITS, $c)) {
            if ($this->unicode) {
                $this->refuse();
            }
            $this->at--;
            return $this->legacyOctal();
        }
        if ($c === 'x') {
            $hex = $this->peek() . $this->peek(1);
            if (strlen($hex) === 2 && self::is(self::HEX, $hex)) {
                $this->at += 2;
                return (int) hexdec($hex);
            }
            if ($this->unicode) {
                $this->refuse();
            }
            return ord('x');
        }
        if ($c === 'u') {
            return $this->unicodeEscape();
        }
        if ($this->unicode) {
            if (strpos(self::SYNTAX, $c) === false && !($inClass && $c === '-')) {
                $this->refuse();
            }
        } elseif ($c === 'k' && count($this->names) > 0) {
            $this->refuse();
        }
        return self::codePoint($c);
    }

    // "\uXXXX" (two of them for a character beyond U+FFFF) or, in the
    // Unicode mode, "\u{X...}"; in the older mode anything else is a "u".
    private function unicodeEscape(): int
    {
        if ($this->unicode && $this->eat('{')) {
            $hex = '';
            while (($n = $this->next()) !== '}') {
                $hex .= $n;
            }
            if (!self::is(self::HEX, $hex) || strlen(ltrim($hex, '0')) > 6 || hexdec($hex) > 0x10FFFF) {
                $this->refuse();
            }
            $code = (int) hexdec($hex);
        } else {
            $code = $this->fourHex(0);
            if ($code < 0) {
                if ($this->unicode) {
                    $this->refuse();
                }
                return ord('u');
            }
            $this->at += 4;
            if ($code >= 0xD800 && $code <= 0xDBFF && $this->peek() === '\\' && $this->peek(1) === 'u') {
                $low = $this->fourHex(2);
                if ($low >= 0xDC00 && $low <= 0xDFFF) {
                    $this->at += 6;
                    $code = 0x10000 + (($code - 0xD800) << 10) + ($low - 0xDC00);
                }
            }
        }
        if ($code >= 0xD800 && $code <= 0xDFFF) {
            // Half a character: no text PCRE reads holds one.
            $this->refuse(false);
        }
        return $code;
    }

    private function fourHex(int $ahead): int
    {
        $hex = '';
        for ($i = 0; $i < 4; $i++) {
            $hex .= $this->peek($ahead + $i);
        }
        return strlen($hex) === 4 && self::is(self::HEX, $hex) ? (int) hexdec($hex) : -1;
    }

    // The older mode's octal escape ("\12", "\101") at a digit; "\8" and
    // "\9" are those digits.
    private function legacyOctal(): int
    {
        $first = $this->next();
        if ($first === '8' || $first === '9') {
            return ord($first);
        }
        $value = (int) $first;
        $most = $value <= 3 ? 2 : 1;
        for ($i = 0; $i < $most && self::is(self::DIGITS, $this->peek()) && $this->peek() < '8'; $i++) {
            $value = $value * 8 + (int) $this->next();
        }
        return $value;
    }

    // -------------------------------------------------------------- classes

    private function characterClass(): string
    {
        $negated = $this->eat('^');
        $items = array();
        while (!$this->eat(']')) {
            $low = $this->classAtom();
            if ($this->peek() === '-' && $this->peek(1) !== ']' && $this->peek(1) !== '') {
                $this->at++;
                $high = $this->classAtom();
                if (is_int($low) && is_int($high)) {
                    if ($low > $high) {
                        $this->refuse();
                    }
                    $items[] = self::literal($low) . '-' . self::literal($high);
                    continue;
                }
                if ($this->unicode) {
                    $this->refuse();
                }
                array_push($items, $low, 0x2D, $high);
                continue;
            }
            $items[] = $low;
        }
        if (count($items) === 0) {
            return $negated ? '(?s:.)' : '(?!)';
        }
        $inside = '';
        $complements = array();
        foreach ($items as $item) {
            if (is_int($item)) {
                $inside .= self::literal($item);
            } elseif ($item[0] === '^') {
                $complements[] = '[' . $item . ']';
            } else {
                $inside .= $item;
            }
        }
        // A complement other than PCRE's own ("\S" is JavaScript's) cannot
        // stand inside a class: the class becomes the choice among them.
        $choices = $inside === '' ? $complements : array_merge(array('[' . $inside . ']'), $complements);
        if (count($complements) === 0) {
            return '[' . ($negated ? '^' : '') . $inside . ']';
        }
        $any = '(?:' . implode('|', $choices) . ')';
        return $negated ? '(?:(?!' . $any . ')(?s:.))' : $any;
    }

    // A code point, or a set as the inside of a PCRE class ("^" first for a
    // complement).
    private function classAtom()
    {
        $c = $this->next();
        if ($c !== '\\') {
            return self::codePoint($c);
        }
        $c = $this->next();
        if ($c === 'b') {
            return 8;
        }
        if ($c === '-') {
            return 0x2D;
        }
        if ($c === 'B' || ($c === 'k' && count($this->names) === 0)) {
            if ($this->unicode) {
                $this->refuse();
            }
            return self::codePoint($c);
        }
        $set = $this->setEscape($c);
        if ($set !== null) {
            return $set;
        }
        return $this->characterEscape($c, true);
    }

    // ------------------------------------------------------------- writing

    // The code point of one UTF-8 character (PHP's mbstring is not on
    // every server).
    private static function codePoint(string $c): int
    {
        $bytes = array_values((array) unpack('C*', $c));
        $length = count($bytes);
        $code = $length === 1 ? $bytes[0] : $bytes[0] & (0xFF >> ($length + 1));
        for ($i = 1; $i < $length; $i++) {
            $code = ($code << 6) | ($bytes[$i] & 0x3F);
        }
        return $code;
    }

    // A character as PCRE reads it literally, in a class or outside one.
    private static function literal(int $code): string
    {
        if (($code >= 0x30 && $code <= 0x39) || ($code >= 0x41 && $code <= 0x5A) || ($code >= 0x61 && $code <= 0x7A)) {
            return chr($code);
        }
        return sprintf('\x{%X}', $code);
    }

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
