/*
 * Passes each public writer call unchanged to a WmWriterSession that the writer creates in its
 * constructor and owns for its lifetime. The writer holds no state of its own, so ordering rules,
 * input numbering and errors are whatever the session applies.
 */
#include "platform/winmedia/WmWriter.h"

#include "platform/winmedia/WmWriterSession.h"

namespace kelvo {

// The session exists from construction on, so every method below can use m_session directly.
WmWriter::WmWriter() : m_session(std::make_unique<WmWriterSession>()) {}

// The default destructor destroys the session together with the writer.
WmWriter::~WmWriter() = default;

void WmWriter::SetProfile(const WmProfilePtr& profile)
{
    m_session->setProfile(profile);
}

void WmWriter::SetOutputFilename(const QString& fileName)
{
    m_session->setOutputFilename(fileName);
}

void WmWriter::AddSink(const std::shared_ptr<IWmWriterSink>& sink)
{
    // The sink is handed over as a shared pointer, so the caller and the session may both hold it.
    m_session->addSink(sink);
}

void WmWriter::RemoveSink(const std::shared_ptr<IWmWriterSink>& sink)
{
    m_session->removeSink(sink);
}

void WmWriter::SetLiveSource(bool live)
{
    m_session->setLiveSource(live);
}

int WmWriter::GetInputCount() const
{
    return m_session->inputCount();
}

WmMediaKind WmWriter::GetInputType(int input) const
{
    return m_session->inputType(input);
}

void WmWriter::SetInputFormat(int input, const WmWaveFormat& pcm)
{
    m_session->setInputFormat(input, pcm);
}

int WmWriter::FindAttribute(const QString& name) const
{
    return m_session->findAttribute(name);
}

void WmWriter::AddAttribute(const QString& name, const QString& value)
{
    m_session->addAttribute(name, value);
}

void WmWriter::ModifyAttribute(int index, const QString& value)
{
    m_session->modifyAttribute(index, value);
}

void WmWriter::BeginWriting()
{
    m_session->beginWriting();
}

bool WmWriter::IsWriting() const
{
    return m_session->isWriting();
}

void WmWriter::WriteSample(int input, std::uint64_t time, const QByteArray& data)
{
    // Samples go to the session with their input index and time as given, without any checking
    // here.
    m_session->writeSample(input, time, data);
}

void WmWriter::Flush()
{
    m_session->flush();
}

void WmWriter::EndWriting()
{
    m_session->endWriting();
}

} // namespace kelvo
