"""Makes the number face "CF Rock Age" from the installed Bebas Neue Bold.

The find-by-number column places each digit one label width after the previous one, and 1.3 widths
after a "1" (the game's layout rule). Bebas Neue's digits are all as wide as each other and its "1" is
a thin stroke, so the rule leaves wide gaps on both sides of a "1" and a number reads as two. This
face gives the "1" a foot as wide as the other digits' ink and a narrower advance, so that under that
rule every digit stands as far from its neighbours as the others do.

    number_face.py SOURCE.otf OUTPUT
"""
import sys

from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

ONE_ADVANCE = 316  # font units; the other digits advance 396
FOOT_HEIGHT = 64


def main(source, output):
    # The source's modification time is kept, so the same source gives the same bytes.
    font = TTFont(source, recalcTimestamp=False)
    glyphs = font.getGlyphSet()
    name = font.getBestCmap()[ord("1")]
    advance, _ = font["hmtx"][name]
    pen = T2CharStringPen(ONE_ADVANCE, glyphs)
    # The stroke keeps its shape, centred on the narrower advance.
    shift = ONE_ADVANCE / 2 - advance / 2
    glyphs[name].draw(TransformPen(pen, (1, 0, 0, 1, round(shift), 0)))
    # The foot spans the advance, as wide as the ink of the other digits.
    pen.moveTo((0, 0))
    pen.lineTo((ONE_ADVANCE, 0))
    pen.lineTo((ONE_ADVANCE, FOOT_HEIGHT))
    pen.lineTo((0, FOOT_HEIGHT))
    pen.closePath()
    cff = font["CFF "].cff
    top = cff[cff.fontNames[0]]
    charstring = pen.getCharString(private=top.Private, globalSubrs=cff.GlobalSubrs)
    top.CharStrings[name] = charstring
    font["hmtx"][name] = (ONE_ADVANCE, 0)
    font.save(output)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
