/*
 * Holds the state of the two-factor setup and decides what an event may do. User actions check the
 * current step or the working flag, change the state and return Effects for the caller to carry
 * out; the server's answers come back through the succeeded and failed methods. An action that
 * does not fit the step returns empty Effects, and an answer that does not fit only clears the
 * working flag.
 */
#include "account/EnrollmentFlow.h"

EnrollmentFlow::Effects EnrollmentFlow::begin()
{
    // A second press while the request runs does nothing.
    if (m_working || m_step != Step::password)
        return {};
    m_working = true;
    m_error.reset();
    Effects effects;
    effects.start = true;
    return effects;
}

EnrollmentFlow::Effects EnrollmentFlow::appeared()
{
    if (m_appeared)
        return {};
    // Set before the checks below, so a repeated appearance does nothing even when the first one
    // started no request.
    m_appeared = true;
    if (m_needsPassword || m_step != Step::password)
        return {};
    return begin();
}

EnrollmentFlow::Effects EnrollmentFlow::continuePressed()
{
    if (!m_needsPassword)
        return {};
    return begin();
}

EnrollmentFlow::Effects EnrollmentFlow::tryAgainPressed()
{
    // Mirror of continuePressed(): an account with a password can start only through that method.
    if (m_needsPassword)
        return {};
    return begin();
}

EnrollmentFlow::Effects EnrollmentFlow::verifyPressed()
{
    if (m_step != Step::scan || m_working)
        return {};
    m_working = true;
    m_error.reset();
    Effects effects;
    effects.confirm = trimmedCode(m_code);
    return effects;
}

EnrollmentFlow::Effects EnrollmentFlow::closePressed()
{
    if (m_step == Step::closed)
        return {};
    Effects effects;
    effects.dismiss = true;
    // Only a started enrolment is withdrawn; without the password of an account that has one the
    // server would refuse, so nothing is sent.
    effects.withdraw = m_step == Step::scan && (!m_password.isEmpty() || !m_needsPassword);
    m_step = Step::closed;
    return effects;
}

EnrollmentFlow::Effects EnrollmentFlow::codesDone()
{
    if (m_step != Step::recovery)
        return {};
    m_step = Step::closed;
    Effects effects;
    effects.dismiss = true;
    return effects;
}

void EnrollmentFlow::startSucceeded(SecuritySectionViewModel::EnrollmentStart enrollment)
{
    m_working = false;
    // The flow may have been closed while the request ran; moving to scan then would reopen it.
    if (m_step != Step::password)
        return;
    m_enrollment = std::move(enrollment);
    m_step = Step::scan;
}

void EnrollmentFlow::startFailed(QString message)
{
    m_working = false;
    if (m_step != Step::password)
        return;
    m_error = std::move(message);
}

void EnrollmentFlow::confirmSucceeded(QStringList codes)
{
    m_working = false;
    if (m_step != Step::scan)
        return;
    m_codes = std::move(codes);
    m_error.reset();
    m_step = Step::recovery;
}

void EnrollmentFlow::confirmFailed(QString message)
{
    m_working = false;
    if (m_step != Step::scan)
        return;
    m_error = std::move(message);
}

QString EnrollmentFlow::trimmedCode(const QString &code)
{
    // Both ends move inwards and stop when they meet: " 123 456 " gives "123 456", and a code of
    // blanks alone gives an empty string.
    qsizetype first = 0;
    qsizetype last = code.size();
    auto horizontal = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (first < last && horizontal(code.at(first)))
        ++first;
    while (last > first && horizontal(code.at(last - 1)))
        --last;
    return code.mid(first, last - first);
}
