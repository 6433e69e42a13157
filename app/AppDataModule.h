#pragma once
// The data module's database half: the working queries and the command
// that every window uses, all on the login form's one connection. The
// windows reach them through the data module that owns this object.
#include "platform/db/DBQuery.h"

class TAppDataModule
{
public:
    explicit TAppDataModule(TDBConnection &connection)
        : FDQuery1(&connection), FDQuery2(&connection), FDQuery3(&connection), FDQuery4(&connection),
          FDCommand1(&connection)
    {
    }

    // Shared working query of the print window, the template window, the
    // address book and the exports.
    TDBQuery FDQuery1;
    // Rows of the address book's customer grid.
    TDBQuery FDQuery2;
    // Rows of the address book's address grid.
    TDBQuery FDQuery3;
    // Rows of the print window's address grid.
    TDBQuery FDQuery4;
    // The address book's delete statements.
    TDBCommand FDCommand1;
};
