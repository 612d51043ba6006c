#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** The tests' store: tests/store/store_server.py on loopback, serving HTTPS with a
    certificate of its own certificate authority, started once per test program and
    stopped at its end. useAsStore() points QUINTARA_STORE_URL and QUINTARA_STORE_CA at
    it. A second origin of the same server (otherOrigin: same host, another port) takes
    whatever is sent to it. The request log, of both, is read back as JSON objects
    (server "main" or "other", method, path, query, cookies, fields, status).
*/
class StoreTestServer
{
public:
    /** The program's server, started on first use. */
    static StoreTestServer& shared()
    {
        static StoreTestServer server;
        return server;
    }

    ~StoreTestServer()
    {
        process.kill();
        root.deleteRecursively();
    }

    bool isRunning() const { return port > 0; }
    juce::String origin() const { return "https://127.0.0.1:" + juce::String (port); }
    juce::String otherOrigin() const { return "https://127.0.0.1:" + root.getChildFile ("other_port").loadFileAsString().trim(); }

    void useAsStore() const
    {
        ::setenv ("QUINTARA_STORE_URL", origin().toRawUTF8(), 1);
        ::setenv ("QUINTARA_STORE_CA", root.getChildFile ("ca.pem").getFullPathName().toRawUTF8(), 1);
    }

    juce::File otherAuthority() const { return root.getChildFile ("other-ca.pem"); }

    juce::Array<juce::var> requests() const
    {
        juce::Array<juce::var> result;
        juce::StringArray lines;
        lines.addLines (log().loadFileAsString());
        for (const auto& line : lines)
            if (line.isNotEmpty())
                result.add (juce::JSON::parse (line));
        return result;
    }

    /** The requests made to a path, in order. */
    juce::Array<juce::var> requestsTo (const juce::String& path) const
    {
        juce::Array<juce::var> result;
        for (const auto& request : requests())
            if (request["path"].toString() == path)
                result.add (request);
        return result;
    }

    /** The requests that reached one server ("main" or "other"), in order. */
    juce::Array<juce::var> requestsFrom (const juce::String& server) const
    {
        juce::Array<juce::var> result;
        for (const auto& request : requests())
            if (request["server"].toString() == server)
                result.add (request);
        return result;
    }

    void clearRequests() const { log().deleteFile(); }

    /** The fields of a logged request as "name=value" lines, in order. */
    static juce::StringArray fieldsOf (const juce::var& request)
    {
        juce::StringArray lines;
        if (const auto* fields = request["fields"].getArray())
            for (const auto& pair : *fields)
                lines.add (pair[0].toString() + "=" + pair[1].toString());
        return lines;
    }

    void setConfig (const juce::String& json) const { root.getChildFile ("config.json").replaceWithText (json); }

    void setAccounts (const std::map<juce::String, juce::String>& accounts) const
    {
        auto* object = new juce::DynamicObject();
        for (const auto& [email, password] : accounts)
            object->setProperty (email, password);
        root.getChildFile ("accounts.json").replaceWithText (juce::JSON::toString (juce::var (object)));
    }

    void setCatalogue (const juce::String& xml) const { root.getChildFile ("catalogue.xml").replaceWithText (xml); }

    void putPackage (const juce::String& id, const juce::File& package) const
    {
        package.copyFileTo (root.getChildFile ("packages").getChildFile (id));
    }

    const juce::File root = juce::File::createTempFile ("store-server");

private:
    StoreTestServer()
    {
        root.createDirectory();
        const auto script = juce::File (QUINTARA_SOURCE_DIR).getChildFile ("tests/store/store_server.py");
        if (! process.start (juce::StringArray { "/usr/bin/python3", script.getFullPathName(), root.getFullPathName() }, 0))
            return;
        // Three RSA keys are made first.
        for (int i = 0; i < 300 && port == 0; ++i)
        {
            juce::Thread::sleep (100);
            port = root.getChildFile ("port").loadFileAsString().getIntValue();
        }
    }

    juce::File log() const { return root.getChildFile ("requests.jsonl"); }

    juce::ChildProcess process;
    int port = 0;
};
