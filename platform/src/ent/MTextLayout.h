// The inline formatting of multi-line text (internal): the contents parsed into paragraphs of
// styled pieces. Codes: \P paragraph (\N too), \H height (absolute, or relative with "x"),
// \C colour index, \c true colour, \f and \F font (with |b1 bold and |i1 italic), \Q oblique,
// \W width factor, \S stacked text (top^bottom, top/bottom, top#bottom), \~ a non-breaking
// space, \U+XXXX a character, \\ \{ \} the characters, { } a group whose changes end with it;
// %%d, %%p, %%c and %%% the degree, plus-minus, diameter and per-cent signs. Codes that change
// nothing drawn here (\L, \O, \K, \T, \A, \p, ...) are passed over.
#pragma once

#include <string>
#include <vector>

#include "OdaCommon.h"

namespace odent {

struct MTextStyle {
  double height = 0.0;  // capital height in drawing units; 0: the entity's
  bool relativeHeight = false;
  double heightFactor = 1.0;  // times the entity's height, when relative
  int color = -1;             // colour index, -1: the entity's
  bool hasTrueColor = false;
  OdUInt32 trueColor = 0;  // 0xRRGGBB
  bool bold = false, italic = false;
  double widthFactor = 1.0;
  double oblique = 0.0;  // radians
  std::wstring font;

  bool sameLook(const MTextStyle& o) const {
    return height == o.height && relativeHeight == o.relativeHeight &&
           heightFactor == o.heightFactor && color == o.color && hasTrueColor == o.hasTrueColor &&
           trueColor == o.trueColor && bold == o.bold && italic == o.italic &&
           widthFactor == o.widthFactor && oblique == o.oblique;
  }
};

// Text in one style, or a stacked pair (top over bottom).
struct MTextPiece {
  std::wstring text;
  MTextStyle style;
  bool stacked = false;
  wchar_t stackKind = L'/';  // '/' with a bar, '^' without, '#' diagonal
  std::wstring top, bottom;
};

using MTextParagraph = std::vector<MTextPiece>;

std::vector<MTextParagraph> parseMText(const std::wstring& contents);

}  // namespace odent
