/*
 * Routes each variable by name: names that ControlVariables knows go to that object, the listed
 * drawing variables go to the document under the drawing's mutex, and other names fail. The
 * integer and text calls reach the same values, with numbers converted to and from text for the
 * control's own variables. A successful write of LWDISPLAY is passed on to the view as well.
 */
#include "hostvariables.h"

#include "drawingview.h"

namespace {

// The drawing variables a host may read and write by name; they live in the drawing file.
bool isDrawingVariable(const QString &name) {
    static const QStringList names = {"LWDISPLAY", "CLAYER", "CECOLOR", "CELTYPE", "CELWEIGHT", "LTSCALE"};
    return names.contains(name, Qt::CaseInsensitive);
}

} // namespace

HostVariables::HostVariables(std::shared_ptr<ControlDrawing> drawing, cad::DrawingView *view)
    : m_drawing(std::move(drawing)), m_view(view) {}

int HostVariables::controlVariable(const QString &name, int fallback) const {
    int value = fallback;
    return m_variables.get(name, &value) ? value : fallback;
}

// The view follows the drawing's LWDISPLAY as it changes.
void HostVariables::showLineweightsIfNamed(const QString &name, bool on) {
    if (name.compare(QLatin1String("LWDISPLAY"), Qt::CaseInsensitive) == 0)
        m_view->setShowLineweights(on);
}

bool HostVariables::getLong(const QString &name, int &value) const {
    if (ControlVariables::isControlVariable(name))
        return m_variables.get(name, &value);
    if (!isDrawingVariable(name))
        return false;
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    const QVariant current = m_drawing->document->variable(name);
    // A value must be held as an int to pass. QVariant would turn text such as "abc" into 0, which
    // the host could not tell from a real zero, so other types fail and `value` keeps what it had.
    if (current.userType() != QMetaType::Int)
        return false;
    value = current.toInt();
    return true;
}

bool HostVariables::setLong(const QString &name, int value) {
    if (ControlVariables::isControlVariable(name))
        return m_variables.set(name, value);
    if (!isDrawingVariable(name))
        return false;
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    if (m_drawing->document->variable(name).userType() != QMetaType::Int)
        return false;
    if (!m_drawing->document->setVariable(name, value))
        return false;
    showLineweightsIfNamed(name, value != 0);
    return true;
}

bool HostVariables::getString(const QString &name, QString &value) const {
    int number = 0;
    if (ControlVariables::isControlVariable(name)) {
        if (!m_variables.get(name, &number))
            return false;
        value = QString::number(number);
        return true;
    }
    if (!isDrawingVariable(name))
        return false;
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    value = m_drawing->document->variable(name).toString();
    return true;
}

bool HostVariables::setString(const QString &name, const QString &value) {
    if (ControlVariables::isControlVariable(name)) {
        bool ok = false;
        // "25" and " 25 " both give 25; "2.5", "on" and empty text leave `ok` false, and then
        // nothing is set.
        const int number = value.trimmed().toInt(&ok);
        return ok && m_variables.set(name, number);
    }
    if (!isDrawingVariable(name))
        return false;
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    if (!m_drawing->document->setVariable(name, value))
        return false;
    // The document is asked again because the host passed text: the flag comes from the value the
    // document now holds, not from `value`.
    showLineweightsIfNamed(name, m_drawing->document->variable(name).toInt() != 0);
    return true;
}
