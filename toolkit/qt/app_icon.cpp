#include "toolkit/qt/app_icon.h"

#include <QPixmap>

namespace toolkit::qt {

namespace {
// clang-format off
const char* const kIconXpm[] = {
    "32 32 9 1",
    "  c None",
    "k c #000000",
    "g c #808080",
    "s c #C0C0C0",
    "b c #0000FF",
    "c c #00FFFF",
    "w c #FFFFFF",
    "r c #800000",
    "y c #808000",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                 kkkkk          ",
    "               kkkkkkkkk        ",
    "             kkkkccccbkkkk      ",
    "             kkcccccbbbbkk      ",
    "            kkcccccbbbbbbkk     ",
    "            kkccccbbbbbbbkk     ",
    "           kkccccbbbbbbbbbkk    ",
    "           kkcccbbbbbbbbbbkk    ",
    "           kkccbbbbbbbbbbbkk    ",
    "           kkcbbbbbbbbbbbbkk    ",
    "       ggggkkbbbbbbbbbbbbbkk    ",
    "      ggggggkkbbbbbbbbbbbkk     ",
    "     gggggggkkbbbbbbbbbbbkk     ",
    "     ggggkkkkkkbbbbbbbbbkkr     ",
    "    ggggkkwwwkkkkbbbbbkkkrr     ",
    "    gggkkwwwwwkkkkkkkkkkrrrrr   ",
    "   ggggkwwwwwwwkgkkkkk    rrr   ",
    "  gggggkwwwwwwwkggggg     r rr  ",
    "   ggggkwwwwwwwkgggg       rrrrr",
    "    gggkkwwwwwkkggg         r rr",
    "    ggggkkwwwkkgggg          rrr",
    "     ggggkkkkkgggg              ",
    "     ggggggggggggg              ",
    "      ggggggggggg               ",
    "       ggggggggg                ",
    "                                ",
    "                                ",
    "                                "
};
// clang-format on
}  // namespace

QIcon AppIcon() { return QIcon(QPixmap(kIconXpm)); }

}  // namespace toolkit::qt
