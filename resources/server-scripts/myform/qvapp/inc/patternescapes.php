<?php
// The escapes and bracketed classes of an owner's pattern, read by the
// JavaScript grammar of the mode the page uses and written in PCRE: part of
// the reading of patterns.php (QvPatternTranslation), whose state they use.
declare(strict_types=1);

trait QvPatternEscapes
{
    // A class escape ("\d", "\s", "\p{L}" ...) as the inside of a PCRE
    // class, "^" first when it is a complement; null for other escapes.
    private function setEscape(string $c): ?string
    {
        $folded = $this->unicode && strpos($this->flags, 'i') !== false;
        switch ($c) {
            case 'd':
            case 'D':
                // ASCII only, as in JavaScript: no "u" modifier gives PCRE
                // its Unicode classes.
                return '\\' . $c;
            case 'w':
                return $folded ? '\w' . QvPatternSets::WORD_FOLDED : '\w';
            case 'W':
                return $folded ? '^\w' . QvPatternSets::WORD_FOLDED : '\W';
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
        $pcre = QvPatternSets::property($name);
        if ($pcre === null) {
            $this->refuse();
        }
        if ($pcre === '') {
            $this->refuse(false);
        }
        // "Assigned" is what is not unassigned, which PCRE knows.
        if ($pcre === 'Assigned') {
            $pcre = 'Cn';
            $negated = !$negated;
        }
        $set = QvPatternSets::propertySet($pcre);
        if ($negated) {
            $set = QvPatternSets::complement($set);
        }
        if (strpos($this->flags, 'i') === false) {
            return $set;
        }
        // Where case is ignored, a character matches when one of its cases
        // has the property: the property, and beside it what case adds (a
        // few characters for most properties, many for "Lu").
        $added = QvPatternSets::addedByCase('/(*UTF)^' . QvPatternSets::one($set) . '$/', true);
        return QvPatternSets::union($set, QvPatternSets::inside($added, true));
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
        return $this->code($c);
    }

    // "\uXXXX" (in the Unicode mode two of them for a character beyond
    // U+FFFF) or, in the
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
            if ($this->unicode && $code >= 0xD800 && $code <= 0xDBFF && $this->peek() === '\\' &&
                $this->peek(1) === 'u') {
                $low = $this->fourHex(2);
                if ($low >= 0xDC00 && $low <= 0xDFFF) {
                    $this->at += 6;
                    $code = 0x10000 + (($code - 0xD800) << 10) + ($low - 0xDC00);
                }
            }
        }
        // Half a character stays one: in the Unicode mode it matches
        // nothing a value holds, in the older one a unit of the value.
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
        $ranges = array();
        $sets = array();
        while (!$this->eat(']')) {
            $low = $this->classAtom();
            if ($this->peek() === '-' && $this->peek(1) !== ']' && $this->peek(1) !== '') {
                $this->at++;
                $high = $this->classAtom();
                if (is_int($low) && is_int($high)) {
                    if ($low > $high) {
                        $this->refuse();
                    }
                    $ranges[] = array($low, $high);
                    continue;
                }
                if ($this->unicode) {
                    $this->refuse();
                }
                foreach (array($low, 0x2D, $high) as $item) {
                    if (is_int($item)) {
                        $ranges[] = array($item, $item);
                    } else {
                        $sets[] = $item;
                    }
                }
                continue;
            }
            if (is_int($low)) {
                $ranges[] = array($low, $low);
            } else {
                $sets[] = $low;
            }
        }
        return $this->set($ranges, $negated, $sets);
    }

    // The characters of `$ranges` and `$sets` (insides of PCRE classes, "^"
    // first for a complement, or PCRE groups that match one character), or
    // with `$negated` those that are none of them, as PCRE; where case is
    // ignored, with every case of them.
    private function set(array $ranges, bool $negated, array $sets = array()): string
    {
        if (strpos($this->flags, 'i') !== false) {
            $ranges = QvPatternSets::foldRanges($ranges, $this->unicode);
        }
        $inside = QvPatternSets::inside($ranges, $this->unicode);
        if (count($sets) === 0 && !$negated && preg_match('/^(?:[0-9A-Za-z]|\\\\x\{[0-9A-F]+\})$/', $inside) === 1) {
            return $inside;
        }
        // PCRE compiles "[\d]" to a class of 33 bytes, "\d" to one.
        $bare = array('\\d', '\\D', '\\w', '\\W');
        if ($inside === '' && !$negated && count($sets) === 1 && in_array($sets[0], $bare, true)) {
            return $sets[0];
        }
        $alternatives = array();
        foreach ($sets as $set) {
            if ($set[0] === '^') {
                $alternatives[] = '[' . $set . ']';
            } elseif ($set[0] === '(') {
                $alternatives[] = $set;
            } else {
                $inside .= $set;
            }
        }
        if ($inside === '' && count($alternatives) === 0) {
            return $negated ? '(?s:.)' : '(?!)';
        }
        if (count($alternatives) === 0) {
            return $this->shared('[' . ($negated ? '^' : '') . $inside . ']');
        }
        // A complement other than PCRE's own ("\S" is JavaScript's) cannot
        // stand inside a class: the class becomes the choice among them.
        $choices = $inside === '' ? $alternatives : array_merge(array('[' . $inside . ']'), $alternatives);
        $any = count($choices) === 1 ? $choices[0] : '(?:' . implode('|', $choices) . ')';
        return $this->shared($negated ? '(?:(?!' . $any . ')(?s:.))' : $any);
    }

    // A set written once however often the pattern names it, where it is
    // long (a property where case is ignored) or more than one class: PCRE
    // writes a repeated group out as often as its count says, and each copy
    // of such a set would count against the size PCRE compiles. The copies
    // call it instead.
    private function shared(string $set): string
    {
        if (strlen($set) <= self::INLINE_SET && $set[0] !== '(') {
            return $set;
        }
        if (!isset($this->sets[$set])) {
            $this->sets[$set] = 'qs' . count($this->sets);
            $this->defined[] = '(?<' . $this->sets[$set] . '>' . $set . ')';
        }
        return '(?&' . $this->sets[$set] . ')';
    }

    // A code point, or a set as the inside of a PCRE class ("^" first for a
    // complement).
    private function classAtom()
    {
        $c = $this->next();
        if ($c !== '\\') {
            return $this->code($c);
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
            return $this->code($c);
        }
        $set = $this->setEscape($c);
        if ($set !== null) {
            return $set;
        }
        return $this->characterEscape($c, true);
    }
}
