#pragma once

// Which edge or corner of the frameless main window a resize request drags. The title bar
// sends the top codes from its top band, the edge grips the others; the values travel as a
// plain int in the resize signals, so they are fixed.
enum PullPos : int {
    PullTopLeft = 1,
    PullTop = 2,
    PullTopRight = 3,
    PullLeft = 4,
    PullRight = 5,
    PullBottomLeft = 31,
    PullBottom = 32,
    PullBottomRight = 33,
};
