<?php
// The sets of characters an owner's pattern names (patterns.php), written
// in PCRE: ranges, the characters a browser takes for one another where a
// pattern ignores case, and the Unicode properties by the names the page's
// grammar knows.
//
// In the Unicode mode a set is of code points, and the halves of a
// character beyond U+FFFF ("surrogates") name nothing a value can hold. In
// the older mode the browser reads a value as UTF-16 units, one such
// character as two: there the value is read with each unit of such a
// character as a code point of its own (qv_pattern_units), at
// QV_PATTERN_UNITS and after, where no character of a value can be then.
declare(strict_types=1);

const QV_PATTERN_UNITS = 0x10F800;

final class QvPatternSets
{
    // The values of the general category by the page's names, long and
    // short, as PCRE names them.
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
        'C' => 'C', 'Cc' => 'Cc', 'Cf' => 'Cf', 'Cn' => 'Cn', 'Co' => 'Co', 'Cs' => 'Cs', 'L' => 'L',
        'Ll' => 'Ll', 'Lm' => 'Lm', 'Lo' => 'Lo', 'Lt' => 'Lt', 'Lu' => 'Lu', 'M' => 'M', 'Mc' => 'Mc',
        'Me' => 'Me', 'Mn' => 'Mn', 'N' => 'N', 'Nd' => 'Nd', 'Nl' => 'Nl', 'No' => 'No', 'P' => 'P',
        'Pc' => 'Pc', 'Pd' => 'Pd', 'Pe' => 'Pe', 'Pf' => 'Pf', 'Pi' => 'Pi', 'Po' => 'Po', 'Ps' => 'Ps',
        'S' => 'S', 'Sc' => 'Sc', 'Sk' => 'Sk', 'Sm' => 'Sm', 'So' => 'So', 'Z' => 'Z', 'Zl' => 'Zl',
        'Zp' => 'Zp', 'Zs' => 'Zs',
    );
    // The binary properties the page knows, long and short names; PCRE
    // reads them by the same names, but for the two it lacks ('' here).
    private const BINARY = array(
        'ASCII', 'ASCII_Hex_Digit', 'AHex', 'Alphabetic', 'Alpha', 'Any', 'Assigned', 'Bidi_Control', 'Bidi_C',
        'Bidi_Mirrored', 'Bidi_M', 'Case_Ignorable', 'CI', 'Cased', 'Changes_When_Casefolded', 'CWCF',
        'Changes_When_Casemapped', 'CWCM', 'Changes_When_Lowercased', 'CWL', 'Changes_When_Titlecased', 'CWT',
        'Changes_When_Uppercased', 'CWU', 'Dash', 'Default_Ignorable_Code_Point', 'DI', 'Deprecated', 'Dep',
        'Diacritic', 'Dia', 'Emoji', 'Emoji_Component', 'EComp', 'Emoji_Modifier', 'EMod', 'Emoji_Modifier_Base',
        'EBase', 'Emoji_Presentation', 'EPres', 'Extended_Pictographic', 'ExtPict', 'Extender', 'Ext',
        'Grapheme_Base', 'Gr_Base', 'Grapheme_Extend', 'Gr_Ext', 'Hex_Digit', 'Hex', 'IDS_Binary_Operator', 'IDSB',
        'IDS_Trinary_Operator', 'IDST', 'ID_Continue', 'IDC', 'ID_Start', 'IDS', 'Ideographic', 'Ideo',
        'Join_Control', 'Join_C', 'Logical_Order_Exception', 'LOE', 'Lowercase', 'Lower', 'Math',
        'Noncharacter_Code_Point', 'NChar', 'Pattern_Syntax', 'Pat_Syn', 'Pattern_White_Space', 'Pat_WS',
        'Quotation_Mark', 'QMark', 'Radical', 'Regional_Indicator', 'RI', 'Sentence_Terminal', 'STerm',
        'Soft_Dotted', 'SD', 'Terminal_Punctuation', 'Term', 'Unified_Ideograph', 'UIdeo', 'Uppercase', 'Upper',
        'Variation_Selector', 'VS', 'White_Space', 'space', 'XID_Continue', 'XIDC', 'XID_Start', 'XIDS',
    );
    private const UNSUPPORTED = array('Changes_When_NFKC_Casefolded', 'CWKCF');
    // The characters the Unicode mode adds to "\w" where case is ignored:
    // they fold to "s" and "k".
    public const WORD_FOLDED = '\x{17F}\x{212A}';

    /** @var array<string, array<int, int[]>> */
    private static $classes = array();

    // A property escape's name as the page's grammar reads it, as the inside
    // of a PCRE "\p{...}"; null when the grammar refuses it, '' when PCRE
    // cannot say it.
    public static function property(string $name): ?string
    {
        $parts = explode('=', $name);
        if (count($parts) === 1) {
            if (isset(self::CATEGORIES[$name])) {
                return self::CATEGORIES[$name];
            }
            if (in_array($name, self::UNSUPPORTED, true)) {
                return '';
            }
            return in_array($name, self::BINARY, true) ? $name : null;
        }
        if (count($parts) !== 2) {
            return null;
        }
        list($key, $value) = $parts;
        if ($key === 'General_Category' || $key === 'gc') {
            return isset(self::CATEGORIES[$value]) ? self::CATEGORIES[$value] : null;
        }
        // A script by its name or code as Unicode spells them; one PCRE
        // does not know (a newer one) fails when the pattern is compiled.
        $scripts = array('Script' => 'sc', 'sc' => 'sc', 'Script_Extensions' => 'scx', 'scx' => 'scx');
        if (isset($scripts[$key]) && preg_match('/^[A-Z][A-Za-z]*(?:_[A-Z][A-Za-z]*)*$/', $value) === 1) {
            return $scripts[$key] . '=' . $value;
        }
        return null;
    }

    // A property by the name property() gives it, as a browser reads it:
    // as a set for set() ("^" first for a complement, or a PCRE group that
    // matches one character). PCRE's tables may be of an older Unicode than
    // the browser's, which takes the letters of later versions for letters
    // and has moved a few older characters: where newerchars.php says the
    // two differ, the browser's reading counts.
    public static function propertySet(string $pcre): string
    {
        $own = '\\p{' . $pcre . '}';
        list($added, $dropped) = self::newer(self::newerKey($pcre));
        if ($dropped === '') {
            return $own . $added;
        }
        if ($added === '') {
            return '^\\P{' . $pcre . '}' . $dropped;
        }
        return '(?:[' . $added . ']|(?![' . $dropped . '])' . $own . ')';
    }

    // The characters a set (as propertySet() gives it) does not hold.
    public static function complement(string $set): string
    {
        if ($set[0] === '^') {
            return substr($set, 1);
        }
        return $set[0] === '(' ? '(?:(?!' . $set . ')(?s:.))' : '^' . $set;
    }

    // A set (as propertySet() gives it) with the inside of a class beside.
    public static function union(string $set, string $inside): string
    {
        if ($inside === '') {
            return $set;
        }
        return $set[0] === '^' || $set[0] === '(' ? '(?:' . self::one($set) . '|[' . $inside . '])' : $set . $inside;
    }

    // A set (as propertySet() gives it) as PCRE that matches one of its characters.
    public static function one(string $set): string
    {
        return $set[0] === '(' ? $set : '[' . $set . ']';
    }

    // The name newerchars.php has for the property PCRE names `$pcre`: a
    // general category as PCRE writes it, other names as PCRE compares them.
    private static function newerKey(string $pcre): string
    {
        if (in_array($pcre, self::CATEGORIES, true)) {
            return $pcre;
        }
        $parts = explode('=', $pcre, 2);
        $loose = strtolower(str_replace('_', '', $parts[count($parts) - 1]));
        return count($parts) === 2 ? $parts[0] . '=' . $loose : $loose;
    }

    // What newerchars.php says the browser adds to the property `$key`
    // and leaves out of it, each as the inside of a PCRE class.
    private static function newer(string $key): array
    {
        static $data = null;
        if ($data === null) {
            $data = qv_include_isolated(__DIR__ . '/newerchars.php');
            if (!is_array($data) || !isset($data['sets'], $data['names'])) {
                $data = array('sets' => array(), 'names' => array());
            }
        }
        $lists = array();
        foreach ($data['names'][$key] ?? array(null, null) as $index) {
            $ranges = array();
            $text = is_int($index) && isset($data['sets'][$index]) ? $data['sets'][$index] : '';
            foreach (preg_split('/ /', $text, -1, PREG_SPLIT_NO_EMPTY) as $range) {
                $ends = explode('-', $range);
                $ranges[] = array((int) hexdec($ends[0]), (int) hexdec($ends[count($ends) - 1]));
            }
            $lists[] = self::inside($ranges, true);
        }
        return $lists;
    }

    // The characters a browser takes for `$code` where case is ignored,
    // `$code` among them; array($code) when it has no other case.
    public static function caseClass(int $code, bool $unicode): array
    {
        $classes = self::classes($unicode);
        return isset($classes[$code]) ? $classes[$code] : array($code);
    }

    // The ranges (array of array(low, high)) with every character a browser
    // takes for one of them where case is ignored. Only what case adds is
    // put beside them (inside() joins what runs on): a set of letters
    // written again whole grows with every repetition of it.
    public static function foldRanges(array $ranges, bool $unicode): array
    {
        $folded = $ranges;
        foreach (self::classes($unicode) as $code => $class) {
            if ($class[0] === $code && self::inRanges($ranges, $class)) {
                foreach ($class as $member) {
                    if (!self::inRanges($ranges, array($member))) {
                        $folded[] = array($member, $member);
                    }
                }
            }
        }
        return $folded;
    }

    // What case adds to a set (`$regex`, a PCRE that matches one of its
    // characters): the members of the case classes one of whose members
    // the set holds, that it does not hold itself.
    public static function addedByCase(string $regex, bool $unicode): array
    {
        $added = array();
        foreach (self::classes($unicode) as $code => $class) {
            if ($class[0] !== $code) {
                continue;
            }
            $outside = array();
            foreach ($class as $member) {
                if (@preg_match($regex, self::utf8($member)) !== 1) {
                    $outside[] = array($member, $member);
                }
            }
            if (count($outside) < count($class)) {
                $added = array_merge($added, $outside);
            }
        }
        return $added;
    }

    // The ranges in order, those that overlap or touch joined.
    private static function joined(array $ranges): array
    {
        usort($ranges, function (array $a, array $b): int {
            return $a[0] <=> $b[0];
        });
        $out = array();
        foreach ($ranges as $range) {
            $last = count($out) - 1;
            if ($last >= 0 && $range[0] <= $out[$last][1] + 1) {
                $out[$last][1] = max($out[$last][1], $range[1]);
            } else {
                $out[] = $range;
            }
        }
        return $out;
    }

    // The ranges as the inside of a PCRE class: in the Unicode mode without
    // the surrogates, in the older mode with them where the value's units
    // are read. '' when nothing is left.
    public static function inside(array $ranges, bool $unicode): string
    {
        $out = '';
        foreach (self::joined($ranges) as $range) {
            list($low, $high) = $range;
            $pieces = array(array($low, min($high, 0xD7FF)), array(max($low, 0xE000), $high));
            if (!$unicode) {
                $pieces[] = array(QV_PATTERN_UNITS + max($low, 0xD800) - 0xD800,
                    QV_PATTERN_UNITS + min($high, 0xDFFF) - 0xD800);
            }
            foreach ($pieces as $piece) {
                if ($piece[0] <= $piece[1]) {
                    $out .= $piece[0] === $piece[1] ? self::literal($piece[0])
                        : self::literal($piece[0]) . '-' . self::literal($piece[1]);
                }
            }
        }
        return $out;
    }

    // A character as PCRE reads it literally, in a class or outside one.
    public static function literal(int $code): string
    {
        if (($code >= 0x30 && $code <= 0x39) || ($code >= 0x41 && $code <= 0x5A) || ($code >= 0x61 && $code <= 0x7A)) {
            return chr($code);
        }
        return sprintf('\x{%X}', $code);
    }

    public static function utf8(int $code): string
    {
        if ($code < 0x80) {
            return chr($code);
        }
        if ($code < 0x800) {
            return chr(0xC0 | $code >> 6) . chr(0x80 | $code & 0x3F);
        }
        if ($code < 0x10000) {
            return chr(0xE0 | $code >> 12) . chr(0x80 | $code >> 6 & 0x3F) . chr(0x80 | $code & 0x3F);
        }
        return chr(0xF0 | $code >> 18) . chr(0x80 | $code >> 12 & 0x3F) . chr(0x80 | $code >> 6 & 0x3F) .
            chr(0x80 | $code & 0x3F);
    }

    // The code point of one UTF-8 character (PHP's mbstring is not on
    // every server).
    public static function codePoint(string $c): int
    {
        $bytes = array_values((array) unpack('C*', $c));
        $length = count($bytes);
        $code = $length === 1 ? $bytes[0] : $bytes[0] & (0xFF >> ($length + 1));
        for ($i = 1; $i < $length; $i++) {
            $code = ($code << 6) | ($bytes[$i] & 0x3F);
        }
        return $code;
    }

    private static function inRanges(array $ranges, array $codes): bool
    {
        foreach ($codes as $code) {
            foreach ($ranges as $range) {
                if ($code >= $range[0] && $code <= $range[1]) {
                    return true;
                }
            }
        }
        return false;
    }

    // Each character with other cases, by code: its class, smallest first.
    private static function classes(bool $unicode): array
    {
        $mode = $unicode ? 'unicode' : 'legacy';
        if (!isset(self::$classes[$mode])) {
            $data = qv_include_isolated(__DIR__ . '/caseclasses.php');
            $byCode = array();
            foreach (explode(' ', is_array($data) && isset($data[$mode]) ? $data[$mode] : '') as $text) {
                preg_match_all('/./us', $text, $m);
                $class = array_map(array(self::class, 'codePoint'), $m[0]);
                sort($class);
                foreach ($class as $code) {
                    $byCode[$code] = $class;
                }
            }
            self::$classes[$mode] = $byCode;
        }
        return self::$classes[$mode];
    }
}

// The value as the older mode reads it: each character beyond U+FFFF as
// its two UTF-16 units, at QV_PATTERN_UNITS and after.
function qv_pattern_units(string $value): string
{
    return (string) preg_replace_callback('/[\x{10000}-\x{10FFFF}]/u', function (array $m): string {
        $code = QvPatternSets::codePoint($m[0]) - 0x10000;
        return QvPatternSets::utf8(QV_PATTERN_UNITS + ($code >> 10)) .
            QvPatternSets::utf8(QV_PATTERN_UNITS + 0x400 + ($code & 0x3FF));
    }, $value);
}
