#pragma once

// Named drawing colours as the panels show and compare them ("#RRGGBB").
// ByBlock and ByLayer are near-white greys, distinct from white; cyan is not pure cyan.
#define COLOR_BLUE "#0000FF"
#define COLOR_BYBLOCK "#FAFAFA"
#define COLOR_BYLAYER "#FDFDFD"
#define COLOR_CYAN "#55ffff"
#define COLOR_GREEN "#00FF00"
#define COLOR_GREY "#939598"
#define COLOR_MAGENTA "#FF00FF"
#define COLOR_RED "#FF0000"
#define COLOR_WHITE "#FFFFFF"
#define COLOR_YELLOW "#FFFF00"
