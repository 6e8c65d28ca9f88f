#pragma once

// The program's icon as designed: 32 x 32 pixels in XPM form. The Qt window
// shows it as it is; the Windows build makes its .ico from it at build time
// (scripts/make-windows-icon). The installed icons of the Linux package are
// drawn from the vector art in packaging/.
namespace toolkit {

// clang-format off
inline const char* const kAppIconXpm[] = {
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

}  // namespace toolkit
