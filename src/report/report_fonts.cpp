/*
 * Chooses the installed fonts for report text beyond Latin-1 and tells which character, if any,
 * they cannot draw. embeddedReportFont maps a core family name to an ordered list of faces, which
 * Qt searches character by character, and sets style and size. undrawableCharacter asks the serif
 * font made that way about each code point and describes the first failure with the help of
 * scriptName. Making a font also installs a process-wide Qt message filter, once, which hides the
 * warnings that such a list causes.
 */
#include "report_fonts.h"

#include <QFontMetricsF>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <map>
#include <mutex>

#include "core/text_encoding.h"

namespace survey {

namespace {

// Wraps the platform macro in a function, so both branches of each family list are compiled on
// every platform and a typing error in either one shows up everywhere.
bool onWindows() {
#ifdef _WIN32
    return true;
#else
    return false;
#endif
}

/// One face per script in the order they are tried; a character none of them holds goes to the system's
/// own fallback. Liberation Serif and Sans are metric-compatible with Times and Helvetica, so Latin text
/// keeps the widths of the core fonts; on Windows they stand in where Times New Roman and Arial are missing.
QStringList serifFamilies() {
    if (onWindows())
        return {"Times New Roman", "Liberation Serif",   "Nirmala UI",
                "SimSun",          "Microsoft JhengHei", "Segoe UI Historic"};
    // The order decides which face draws a character that several hold. DejaVu Serif covers
    // several scripts, so it stands last and serves only what the faces before it lack.
    return {"Liberation Serif",      "Noto Serif",       "Noto Naskh Arabic", "Noto Serif Hebrew",
            "Noto Serif Devanagari", "Noto Serif Tamil", "Noto Serif CJK SC", "DejaVu Serif"};
}

// Also the tail of the monospace list, so a change of order here changes Courier text as well.
QStringList sansFamilies() {
    if (onWindows())
        return {"Arial", "Liberation Sans", "Nirmala UI", "Microsoft YaHei", "Segoe UI Historic"};
    return {"Liberation Sans",      "Noto Sans",       "Noto Sans Arabic", "Noto Sans Hebrew",
            "Noto Sans Devanagari", "Noto Sans Tamil", "Noto Sans CJK SC", "DejaVu Sans"};
}

// Fixed-pitch faces come first and the sans faces follow for scripts these lack, so such
// characters need not keep the fixed pitch. Off Windows, for example, Noto Sans Devanagari is
// seventh in the joined list. The first part is spelled out as a QStringList because a bare braced
// list cannot be an operand of +.
QStringList monospaceFamilies() {
    if (onWindows())
        return QStringList{"Courier New", "Liberation Mono"} + sansFamilies();
    return QStringList{"Liberation Mono", "DejaVu Sans Mono"} + sansFamilies();
}

// Readable names for Qt's script values, with spaces where the enumerator runs words together, as
// in "Canadian Aboriginal". A script that Qt knows but this table lacks is reported as "Unknown"
// by scriptName, so a newer Qt may call for new rows. Each enumerator used must exist in the Qt
// that the program is built with.
const std::map<QChar::Script, const char*>& scriptNames() {
    // Built on the first call and kept until the program ends; the language makes that first
    // construction happen once even with several threads. The values point to string literals, so
    // they stay valid for callers.
    static const std::map<QChar::Script, const char*> names = {
        {QChar::Script_Unknown, "Unknown"},
        {QChar::Script_Inherited, "Inherited"},
        {QChar::Script_Common, "Common"},
        {QChar::Script_Latin, "Latin"},
        {QChar::Script_Greek, "Greek"},
        {QChar::Script_Cyrillic, "Cyrillic"},
        {QChar::Script_Armenian, "Armenian"},
        {QChar::Script_Hebrew, "Hebrew"},
        {QChar::Script_Arabic, "Arabic"},
        {QChar::Script_Syriac, "Syriac"},
        {QChar::Script_Thaana, "Thaana"},
        {QChar::Script_Devanagari, "Devanagari"},
        {QChar::Script_Bengali, "Bengali"},
        {QChar::Script_Gurmukhi, "Gurmukhi"},
        {QChar::Script_Gujarati, "Gujarati"},
        {QChar::Script_Oriya, "Oriya"},
        {QChar::Script_Tamil, "Tamil"},
        {QChar::Script_Telugu, "Telugu"},
        {QChar::Script_Kannada, "Kannada"},
        {QChar::Script_Malayalam, "Malayalam"},
        {QChar::Script_Sinhala, "Sinhala"},
        {QChar::Script_Thai, "Thai"},
        {QChar::Script_Lao, "Lao"},
        {QChar::Script_Tibetan, "Tibetan"},
        {QChar::Script_Myanmar, "Myanmar"},
        {QChar::Script_Georgian, "Georgian"},
        {QChar::Script_Hangul, "Hangul"},
        {QChar::Script_Ethiopic, "Ethiopic"},
        {QChar::Script_Cherokee, "Cherokee"},
        {QChar::Script_CanadianAboriginal, "Canadian Aboriginal"},
        {QChar::Script_Ogham, "Ogham"},
        {QChar::Script_Runic, "Runic"},
        {QChar::Script_Khmer, "Khmer"},
        {QChar::Script_Mongolian, "Mongolian"},
        {QChar::Script_Hiragana, "Hiragana"},
        {QChar::Script_Katakana, "Katakana"},
        {QChar::Script_Bopomofo, "Bopomofo"},
        {QChar::Script_Han, "Han"},
        {QChar::Script_Yi, "Yi"},
        {QChar::Script_OldItalic, "Old Italic"},
        {QChar::Script_Gothic, "Gothic"},
        {QChar::Script_Deseret, "Deseret"},
        {QChar::Script_Tagalog, "Tagalog"},
        {QChar::Script_Hanunoo, "Hanunoo"},
        {QChar::Script_Buhid, "Buhid"},
        {QChar::Script_Tagbanwa, "Tagbanwa"},
        {QChar::Script_Coptic, "Coptic"},
        {QChar::Script_Limbu, "Limbu"},
        {QChar::Script_TaiLe, "Tai Le"},
        {QChar::Script_LinearB, "Linear B"},
        {QChar::Script_Ugaritic, "Ugaritic"},
        {QChar::Script_Shavian, "Shavian"},
        {QChar::Script_Osmanya, "Osmanya"},
        {QChar::Script_Cypriot, "Cypriot"},
        {QChar::Script_Braille, "Braille"},
        {QChar::Script_Buginese, "Buginese"},
        {QChar::Script_NewTaiLue, "New Tai Lue"},
        {QChar::Script_Glagolitic, "Glagolitic"},
        {QChar::Script_Tifinagh, "Tifinagh"},
        {QChar::Script_SylotiNagri, "Syloti Nagri"},
        {QChar::Script_OldPersian, "Old Persian"},
        {QChar::Script_Kharoshthi, "Kharoshthi"},
        {QChar::Script_Balinese, "Balinese"},
        {QChar::Script_Cuneiform, "Cuneiform"},
        {QChar::Script_Phoenician, "Phoenician"},
        {QChar::Script_PhagsPa, "Phags Pa"},
        {QChar::Script_Nko, "Nko"},
        {QChar::Script_Sundanese, "Sundanese"},
        {QChar::Script_Lepcha, "Lepcha"},
        {QChar::Script_OlChiki, "Ol Chiki"},
        {QChar::Script_Vai, "Vai"},
        {QChar::Script_Saurashtra, "Saurashtra"},
        {QChar::Script_KayahLi, "Kayah Li"},
        {QChar::Script_Rejang, "Rejang"},
        {QChar::Script_Lycian, "Lycian"},
        {QChar::Script_Carian, "Carian"},
        {QChar::Script_Lydian, "Lydian"},
        {QChar::Script_Cham, "Cham"},
        {QChar::Script_TaiTham, "Tai Tham"},
        {QChar::Script_TaiViet, "Tai Viet"},
        {QChar::Script_Avestan, "Avestan"},
        {QChar::Script_EgyptianHieroglyphs, "Egyptian Hieroglyphs"},
        {QChar::Script_Samaritan, "Samaritan"},
        {QChar::Script_Lisu, "Lisu"},
        {QChar::Script_Bamum, "Bamum"},
        {QChar::Script_Javanese, "Javanese"},
        {QChar::Script_MeeteiMayek, "Meetei Mayek"},
        {QChar::Script_ImperialAramaic, "Imperial Aramaic"},
        {QChar::Script_OldSouthArabian, "Old South Arabian"},
        {QChar::Script_InscriptionalParthian, "Inscriptional Parthian"},
        {QChar::Script_InscriptionalPahlavi, "Inscriptional Pahlavi"},
        {QChar::Script_OldTurkic, "Old Turkic"},
        {QChar::Script_Kaithi, "Kaithi"},
        {QChar::Script_Batak, "Batak"},
        {QChar::Script_Brahmi, "Brahmi"},
        {QChar::Script_Mandaic, "Mandaic"},
        {QChar::Script_Chakma, "Chakma"},
        {QChar::Script_MeroiticCursive, "Meroitic Cursive"},
        {QChar::Script_MeroiticHieroglyphs, "Meroitic Hieroglyphs"},
        {QChar::Script_Miao, "Miao"},
        {QChar::Script_Sharada, "Sharada"},
        {QChar::Script_SoraSompeng, "Sora Sompeng"},
        {QChar::Script_Takri, "Takri"},
        {QChar::Script_CaucasianAlbanian, "Caucasian Albanian"},
        {QChar::Script_BassaVah, "Bassa Vah"},
        {QChar::Script_Duployan, "Duployan"},
        {QChar::Script_Elbasan, "Elbasan"},
        {QChar::Script_Grantha, "Grantha"},
        {QChar::Script_PahawhHmong, "Pahawh Hmong"},
        {QChar::Script_Khojki, "Khojki"},
        {QChar::Script_LinearA, "Linear A"},
        {QChar::Script_Mahajani, "Mahajani"},
        {QChar::Script_Manichaean, "Manichaean"},
        {QChar::Script_MendeKikakui, "Mende Kikakui"},
        {QChar::Script_Modi, "Modi"},
        {QChar::Script_Mro, "Mro"},
        {QChar::Script_OldNorthArabian, "Old North Arabian"},
        {QChar::Script_Nabataean, "Nabataean"},
        {QChar::Script_Palmyrene, "Palmyrene"},
        {QChar::Script_PauCinHau, "Pau Cin Hau"},
        {QChar::Script_OldPermic, "Old Permic"},
        {QChar::Script_PsalterPahlavi, "Psalter Pahlavi"},
        {QChar::Script_Siddham, "Siddham"},
        {QChar::Script_Khudawadi, "Khudawadi"},
        {QChar::Script_Tirhuta, "Tirhuta"},
        {QChar::Script_WarangCiti, "Warang Citi"},
        {QChar::Script_Ahom, "Ahom"},
        {QChar::Script_AnatolianHieroglyphs, "Anatolian Hieroglyphs"},
        {QChar::Script_Hatran, "Hatran"},
        {QChar::Script_Multani, "Multani"},
        {QChar::Script_OldHungarian, "Old Hungarian"},
        {QChar::Script_SignWriting, "Sign Writing"},
        {QChar::Script_Adlam, "Adlam"},
        {QChar::Script_Bhaiksuki, "Bhaiksuki"},
        {QChar::Script_Marchen, "Marchen"},
        {QChar::Script_Newa, "Newa"},
        {QChar::Script_Osage, "Osage"},
        {QChar::Script_Tangut, "Tangut"},
        {QChar::Script_MasaramGondi, "Masaram Gondi"},
        {QChar::Script_Nushu, "Nushu"},
        {QChar::Script_Soyombo, "Soyombo"},
        {QChar::Script_ZanabazarSquare, "Zanabazar Square"},
        {QChar::Script_Dogra, "Dogra"},
        {QChar::Script_GunjalaGondi, "Gunjala Gondi"},
        {QChar::Script_HanifiRohingya, "Hanifi Rohingya"},
        {QChar::Script_Makasar, "Makasar"},
        {QChar::Script_Medefaidrin, "Medefaidrin"},
        {QChar::Script_OldSogdian, "Old Sogdian"},
        {QChar::Script_Sogdian, "Sogdian"},
        {QChar::Script_Elymaic, "Elymaic"},
        {QChar::Script_Nandinagari, "Nandinagari"},
        {QChar::Script_NyiakengPuachueHmong, "Nyiakeng Puachue Hmong"},
        {QChar::Script_Wancho, "Wancho"},
        {QChar::Script_Chorasmian, "Chorasmian"},
        {QChar::Script_DivesAkuru, "Dives Akuru"},
        {QChar::Script_KhitanSmallScript, "Khitan Small Script"},
        {QChar::Script_Yezidi, "Yezidi"},
        {QChar::Script_CyproMinoan, "Cypro Minoan"},
        {QChar::Script_OldUyghur, "Old Uyghur"},
        {QChar::Script_Tangsa, "Tangsa"},
        {QChar::Script_Toto, "Toto"},
        {QChar::Script_Vithkuqi, "Vithkuqi"},
    };
    return names;
}

// The handler that was in place before ours; it receives each message that is not dropped. It is
// null until quietScriptFallback has stored it, hence the test before the call.
QtMessageHandler passedOn = nullptr;

/// Qt warns each time a face early in the list lacks the shaping tables of a script that a later face
/// serves; that is how the list is meant to work, so the warning is dropped and everything else passed on.
void dropScriptFallbackWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Type and text must both match, so a critical message with the same words still gets through.
    // The words are Qt's own: should Qt change them, the warnings would appear again and nothing
    // else would change.
    if (type == QtWarningMsg && message.contains(QLatin1String("OpenType support missing for")))
        return;
    if (passedOn)
        passedOn(type, context, message);
}

// Must install only once. A second installation would return our own handler as the previous one,
// and dropScriptFallbackWarnings would then pass messages on to itself without end.
void quietScriptFallback() {
    static std::once_flag installed;
    std::call_once(installed, [] { passedOn = qInstallMessageHandler(dropScriptFallbackWarnings); });
}

// True for Unicode's format characters, such as the zero width joiner U+200D or the right-to-left
// mark U+200F. A font may lack a glyph for them although the text around them draws correctly.
bool drawsNothing(char32_t code) {
    return QChar::category(code) == QChar::Other_Format;
}

} // namespace

// Names are compared exactly, and whatever is neither "Times" nor "Courier" takes the sans list,
// so "Arial", "Helvetica" and an unknown name give the same font. For example, "Arial" with style
// "BI" and size 8 becomes the sans list in bold italic at 8 points.
QFont embeddedReportFont(const std::string& family, const std::string& style, double sizePt) {
    // Done before the font is handed out, so the filter is in place when text is first shaped with
    // it.
    quietScriptFallback();
    QFont font;
    if (family == "Times") {
        font.setFamilies(serifFamilies());
        // The hint guides Qt's choice of a substitute when the named families are not installed.
        font.setStyleHint(QFont::Serif);
    } else if (family == "Courier") {
        font.setFamilies(monospaceFamilies());
        font.setStyleHint(QFont::Monospace);
    } else {
        font.setFamilies(sansFamilies());
        font.setStyleHint(QFont::SansSerif);
    }
    font.setPointSizeF(sizePt);
    // The letters are looked for anywhere in the style, so "BI" and "IB" are equal, and an empty
    // style is regular. Only capitals count; other letters are ignored.
    font.setBold(style.find('B') != std::string::npos);
    font.setItalic(style.find('I') != std::string::npos);
    // The page is measured and drawn in the fonts' own design units, so widths do not depend on a device.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// An unassigned code point and a script without a row in the table both read "Unknown".
std::string scriptName(char32_t code) {
    const auto found = scriptNames().find(QChar::script(code));
    return found == scriptNames().end() ? "Unknown" : found->second;
}

// Goes through the text in order and stops at the first character that fails, so later ones are
// not reported; empty text gives no value. Only the regular serif font is asked, on behalf of the
// other families and styles.
std::optional<std::string> undrawableCharacter(std::string_view text) {
    // Made once for the whole text, since the answer depends on the faces and not on the character
    // before. The size of 12 has no bearing on which characters a face holds.
    const QFontMetricsF serif(embeddedReportFont("Times", "", 12));
    for (const char32_t code : codePointsFromUtf8(text)) {
        // The first two tests must pass a character before the font is asked, because a missing
        // glyph does not matter for them. inFontUcs4 takes a whole code point, which characters
        // above U+FFFF need, as a single QChar cannot hold them.
        if (isLatin1(code) || drawsNothing(code) || serif.inFontUcs4(code))
            continue;
        // Room to spare: the highest code point, "U+10FFFF", takes 8 characters and the closing
        // zero.
        char number[16];
        // At least four digits, padded with zeros: 1046 prints as "U+0416", while 0x18B00 keeps
        // its five digits.
        std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
        return std::string(number) + ", a character of the " + scriptName(code) + " script";
    }
    return std::nullopt;
}

} // namespace survey
