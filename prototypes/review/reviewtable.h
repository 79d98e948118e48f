#pragma once

class QTableWidget;
class QWidget;

// The look the review prototype's tables share: no row header, centred column titles, no editing.
void styleReviewTable(QTableWidget *table);
// A cell holding one unticked, centred tick box.
QWidget *centredCheckBoxCell();
