#pragma once

#include <QColor>
#include <QRect>
#include <QSize>

// The main window's stored layout: fixed pixel data made for 96 pixels per inch.
namespace ui::layout {

inline constexpr QSize Form { 779, 582 };
inline constexpr char Caption[] = "Ostrane Add-on : [Reelmond]";

// Relative to the window.
inline constexpr QRect TV { 32, 40, 704, 480 };
inline constexpr QRect Panel1 { 172, 531, 493, 35 };
inline constexpr QColor Panel1Colour { 26, 26, 26 }; // 1710618

// Relative to Panel1.
struct Button {
    QRect geometry;
    const char* glyph; // resource name
    const char* hint;
    const char* name; // what a screen reader calls the button: the glyph says it to the eye
};
inline constexpr Button SpeedButton4 { { 38, 2, 30, 30 }, ":/skin/glyph_open.png", "Open...", "Open..." };
inline constexpr Button SpeedButton1 { { 77, 2, 30, 30 }, ":/skin/glyph_prev.png", "Prev...", "Previous" };
inline constexpr Button SpeedButton2 { { 110, 2, 30, 30 }, ":/skin/glyph_next.png", "next...", "Next" };
inline constexpr Button SpeedButton3 { { 1, 2, 30, 30 }, ":/skin/glyph_quit.png", "quit!", "Quit" };
inline constexpr QRect lName { 147, 1, 347, 15 };
inline constexpr QRect LSize { 147, 17, 257, 15 };

// What a screen reader says of the video area: its name is the first text line while a clip
// plays, this when none does.
inline constexpr char NoClip[] = "no clip";
inline constexpr char VideoAreaDescription[] = "Video area";

// The text lines' font: Tahoma at 11 pixels, white.
inline constexpr int TextPixelSize = 11;
inline constexpr char TahomaFile[] = "/usr/share/wine/fonts/tahoma.ttf";

inline constexpr char SkinPicture[] = ":/skin/skin.png";
inline constexpr char SkinRegion[] = ":/skin/mask2.bin";

inline constexpr int StartTimerMs = 500;

} // namespace ui::layout
