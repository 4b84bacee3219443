#pragma once
// Test support for the structure editor on tags of the database: definitions of the test's own
// loaded as the program loads its own and the structure editor registered for a group, each
// collection reference an editor took checked to be given back at the end, and the lookups the
// tests share (a group's folder, the n-th control of a member).
#include <cctype>
#include <string>

#include "TagEditSupport.h"
#include "gui/WindowSystem.h"
#include "tagedit/MemberControl.h"
#include "tagedit/StructCollections.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/TagStructEdit.h"
#include "tagedit/XmlDefinitions.h"

namespace tetest {

class StructTagFixture : public TagEditFixture {
protected:
    // The definitions in place of the program's, the structure editor registered for `group`
    // and `stepHook` answering what opens.
    void UseDefinitions(const char* xml, u32 group, int (*stepHook)())
    {
        WindowSystem::SetStepHook(stepHook);
        FreeXmlDefinitions();
        ASSERT_TRUE(LoadXmlDefinitionText(xml, "test.xml"));
        RegisterStructEditors();
        registered.push_back(group);
    }
    void TearDown() override
    {
        TagEditFixture::TearDown();
        // Every collection reference the editors took was given back.
        EXPECT_EQ(CollectionCacheEntryCount(), 0u);
        ClearCollectionCache();
        StructDefinitions().Clear();
        FreeXmlDefinitions();
    }
    // The local folder of a group's tags.
    static std::string Folder(u32 group)
    {
        std::string f = GetTagGroupName(group);
        for (char& c : f) c = char(tolower(c));
        return f;
    }
    // The nth listener of the member that made a control, or null.
    static MemberControl* Nth(StructEditor* se, const char* member, int nth = 0)
    {
        for (u32 i = 0; i < se->ControlCount(); ++i) {
            MemberControl* l = se->ControlAt(i);
            if (l->GetMember() && l->GetMember()->name == member && l->GetControl() && nth-- == 0) return l;
        }
        return nullptr;
    }
};

}  // namespace tetest
