// SPDX-License-Identifier: MIT
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

#include "platform/transliterate.h"

namespace platform {
namespace {

// Russian-Latin/BGN first: Any-Latin spells Cyrillic after ISO 9 ("Яна" as "Âna", and in ASCII
// "Ana"), where people write their names as the BGN/PCGN romanisation does ("Yana"). It leaves
// every other script to Any-Latin, and Latin-ASCII then spells in ASCII the Latin letters that
// are left with accents or strokes ("Ž", "Ł").
constexpr char kSpelling[] = "Russian-Latin/BGN; Any-Latin; Latin-ASCII";

// Made once: ICU builds a compound transliterator from its rules, which takes a while.
const icu::Transliterator* Speller() {
  static const std::unique_ptr<icu::Transliterator> speller = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8(kSpelling), UTRANS_FORWARD, status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  return speller.get();
}

}  // namespace

bool CanTransliterate(std::string* why) {
  if (Speller() != nullptr) return true;
  *why = "is not available: ICU has no transliterator \"" + std::string(kSpelling) + "\"";
  return false;
}

bool ComposeText(std::string_view utf8, std::string* composed) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return false;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  icu::UnicodeString result = nfc->normalize(text, status);
  if (U_FAILURE(status)) return false;
  composed->clear();
  result.toUTF8String(*composed);
  return true;
}

bool SpellInAscii(std::string_view utf8, std::string* spelt) {
  const icu::Transliterator* speller = Speller();
  if (speller == nullptr) return false;
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  speller->transliterate(text);
  spelt->clear();
  text.toUTF8String(*spelt);
  return true;
}

}  // namespace platform
