/*
 * Splits a line of SQL into coloured tokens under the word rules of the dialect in fDialect.
 * Next() starts at Run, picks a scanner by the first character and leaves the token's start in
 * fTokenPos, its kind in fTokenID and Run just behind it; GetTokenAttribute() turns the kind into
 * a style. Words are looked up by IdentKind() in a hash table that InitializeKeywordLists() fills
 * from the word lists and the table names, so a change to either needs a rebuild. fRange carries
 * an open comment or string from one call to the next, and so across lines.
 */
#include "report/editor/CodeHighlighterSQL.h"

#include "report/editor/CodeEditMiscProcs.h"

namespace {
// Word lists of the dialects; a word is taken by the first list of its
// dialect that names it.
const char StandardKW[] =
    "absolute,action,add,all,allocate,alter,and,any,are,as,asc,assertion,at,authorization,avg,begin,between,"
    "bit,bit_length,both,by,cascade,cascaded,case,cast,catalog,char,char_length,character,character_length,"
    "check,close,coalesce,collate,collation,column,commit,connect,connection,constraint,constraints,continue,"
    "convert,corresponding,count,create,cross,current,current_date,current_time,current_timestamp,current_user,"
    "cursor,date,day,deallocate,dec,decimal,declare,default,deferrable,deferred,delete,desc,describe,descriptor,"
    "diagnostics,disconnect,distinct,domain,double,drop,else,end,end-exec,escape,except,exception,exec,execute,"
    "exists,external,extract,false,fetch,first,float,for,foreign,found,from,full,get,global,go,goto,grant,group,"
    "having,hour,identity,immediate,in,indicator,initially,inner,input,insensitive,insert,int,integer,intersect,"
    "interval,into,is,isolation,join,key,language,last,leading,left,level,like,local,lower,match,max,min,minute,"
    "module,month,names,national,natural,nchar,next,no,not,null,nullif,numeric,octet_length,of,on,only,open,"
    "option,or,order,outer,output,overlaps,pad,partial,position,precision,prepare,preserve,primary,prior,"
    "privileges,procedure,public,read,real,references,relative,restrict,revoke,right,rollback,rows,schema,"
    "scroll,second,section,select,session,session_user,set,size,smallint,some,space,sql,sqlcode,sqlerror,"
    "sqlstate,substring,sum,system_user,table,temporary,then,time,timestamp,timezone_hour,timezone_minute,to,"
    "trailing,transaction,translate,translation,trim,true,union,unique,unknown,update,upper,usage,user,using,"
    "value,values,varchar,varying,view,when,whenever,where,with,work,write,year,zone";
// GetKeyWords() hands out each list under one token kind, and that kind alone decides the style
// its words get.
const char Interbase6Types[] = "bigint,blob,char,date,decimal,double,float,integer,numeric,smallint,time,timestamp,varchar";
const char Interbase6Functions[] = "avg,cast,count,gen_id,max,min,sum,upper";
// Adjacent literals are joined into one string, so the comma that ends each row is part of the
// data. Without it the last word of one row and the first of the next would merge, here "cache"
// and "check_point_length".
const char Interbase6KW[] =
    "active,add,after,all,alter,and,any,as,asc,ascending,at,auto,base_name,before,begin,between,by,cache,"
    "check_point_length,collate,column,commit,committed,computed,conditional,constraint,containing,create,"
    "cstring,current,cursor,database,debug,declare,default,delete,desc,descending,distinct,do,domain,drop,else,"
    "end,entry_point,escape,exception,execute,exists,exit,external,extract,file,filter,first,for,foreign,from,"
    "full,function,generator,grant,group,having,if,in,inactive,index,inner,input_type,insert,into,is,isolation,"
    "join,key,last,left,length,level,like,manual,merge,module_name,names,natural,no,not,null,nulls,of,on,only,"
    "option,or,order,outer,output_type,overflow,page,page_size,pages,parameter,password,plan,position,post_event,"
    "primary,privileges,procedure,protected,read,record_version,references,release,reserv,reserving,restrict,"
    "retain,return,returning_values,returns,revoke,right,role,rollback,schema,segment,select,set,shadow,shared,"
    "singular,size,skip,snapshot,some,sort,sqlcode,stability,starting,starts,statistics,sub_type,suspend,table,"
    "then,to,transaction,trigger,uncommitted,union,unique,update,user,using,values,variable,view,wait,when,where,"
    "while,with,work,write";
const char MSSQL7Types[] =
    "binary,bit,char,datetime,decimal,float,image,int,money,nchar,ntext,numeric,nvarchar,real,smalldatetime,"
    "smallint,smallmoney,sysname,text,timestamp,tinyint,uniqueidentifier,varbinary,varchar";
// The words with a leading "@@" can match only because IsIdentChar() accepts '@' for the two MSSQL
// dialects and Next() sends "@@" to IdentKind() there.
const char MSSQL7Functions[] =
    "@@connections,@@cpu_busy,@@cursor_rows,@@datefirst,@@dbts,@@error,@@fetch_status,@@identity,@@idle,"
    "@@io_busy,@@langid,@@language,@@lock_timeout,@@max_connections,@@max_precision,@@nestlevel,@@options,"
    "@@pack_received,@@pack_sent,@@packet_errors,@@procid,@@remserver,@@rowcount,@@servername,@@servicename,"
    "@@spid,@@textsize,@@timeticks,@@total_errors,@@total_read,@@total_write,@@trancount,@@version,abs,acos,"
    "app_name,ascii,asin,atan,atn2,avg,binary_checksum,cast,ceiling,charindex,checksum,coalesce,col_length,"
    "col_name,convert,cos,cot,count,current_timestamp,current_user,datalength,dateadd,datediff,datename,datepart,"
    "day,db_id,db_name,degrees,difference,exp,floor,getdate,host_id,host_name,ident_incr,ident_seed,identity,"
    "isdate,isnull,isnumeric,left,len,log,log10,lower,ltrim,max,min,month,newid,nullif,object_id,object_name,"
    "patindex,pi,power,quotename,radians,rand,replace,replicate,reverse,right,round,rtrim,sign,sin,soundex,space,"
    "sqrt,square,stats_date,str,stuff,substring,sum,suser_sname,tan,textptr,textvalid,unicode,upper,user_id,"
    "user_name,year";
const char MSSQL7KW[] =
    "add,all,alter,and,any,as,asc,authorization,backup,begin,between,break,browse,bulk,by,cascade,case,check,"
    "checkpoint,close,clustered,column,commit,compute,constraint,contains,containstable,continue,create,cross,"
    "current,current_date,current_time,cursor,database,dbcc,deallocate,declare,default,delete,deny,desc,disk,"
    "distinct,distributed,double,drop,dummy,dump,else,end,errlvl,escape,except,exec,execute,exists,exit,fetch,"
    "file,fillfactor,for,foreign,freetext,freetexttable,from,full,function,goto,grant,group,having,holdlock,"
    "identity_insert,identitycol,if,in,index,inner,insert,intersect,into,is,join,key,kill,like,lineno,load,"
    "national,nocheck,nonclustered,not,null,of,off,offsets,on,open,opendatasource,openquery,openrowset,openxml,"
    "option,or,order,outer,over,percent,plan,precision,primary,print,proc,procedure,public,raiserror,read,"
    "readtext,reconfigure,references,replication,restore,restrict,return,revoke,rollback,rowcount,rowguidcol,"
    "rule,save,schema,select,session_user,set,setuser,shutdown,some,statistics,system_user,table,textsize,then,"
    "to,top,tran,transaction,trigger,truncate,tsequal,union,unique,update,updatetext,use,values,varying,view,"
    "waitfor,when,where,while,with,writetext";
const char MySQLTypes[] =
    "bigint,binary,bit,blob,bool,boolean,char,date,datetime,decimal,double,enum,float,int,integer,longblob,"
    "longtext,mediumblob,mediumint,mediumtext,numeric,real,set,smallint,text,time,timestamp,tinyblob,tinyint,"
    "tinytext,varbinary,varchar,year";
// Some names recur in the other MySQL lists, such as "repeat" in MySQLPLSQLKW. The table keeps one
// entry per word, so such a word gets a single colour wherever it stands.
const char MySQLFunctions[] =
    "abs,acos,adddate,addtime,aes_decrypt,aes_encrypt,ascii,asin,atan,avg,benchmark,bin,bit_and,bit_count,"
    "bit_length,bit_or,ceiling,char_length,charset,coalesce,collation,compress,concat,concat_ws,connection_id,"
    "conv,cos,cot,count,crc32,curdate,current_user,curtime,database,date_add,date_format,date_sub,datediff,"
    "dayname,dayofmonth,dayofweek,dayofyear,decode,degrees,elt,encode,encrypt,exp,export_set,field,find_in_set,"
    "floor,format,found_rows,from_days,from_unixtime,get_lock,greatest,group_concat,hex,hour,ifnull,inet_aton,"
    "inet_ntoa,instr,isnull,last_day,last_insert_id,lcase,least,length,ln,load_file,locate,log,lower,lpad,ltrim,"
    "make_set,max,md5,mid,min,minute,mod,month,monthname,now,nullif,oct,ord,password,period_add,period_diff,pi,"
    "pow,power,quarter,quote,radians,rand,release_lock,repeat,reverse,round,rpad,rtrim,sec_to_time,second,sha1,"
    "sign,sin,soundex,sqrt,std,stddev,strcmp,subdate,substring,substring_index,sum,sysdate,tan,time_format,"
    "time_to_sec,to_days,trim,truncate,ucase,uncompress,unhex,unix_timestamp,upper,uuid,variance,version,week,"
    "weekday,weekofyear,yearweek";
const char MySqlKW[] =
    "accessible,add,all,alter,analyze,and,as,asc,asensitive,auto_increment,before,between,both,by,call,cascade,"
    "case,change,character,check,collate,column,condition,constraint,continue,convert,create,cross,current_date,"
    "current_time,current_timestamp,cursor,databases,day_hour,day_microsecond,day_minute,day_second,dec,declare,"
    "default,delayed,delete,desc,describe,deterministic,distinct,distinctrow,div,drop,dual,each,else,elseif,"
    "enclosed,engine,escaped,exists,exit,explain,false,fetch,for,force,foreign,from,fulltext,grant,group,having,"
    "high_priority,hour_microsecond,hour_minute,hour_second,if,ignore,in,index,infile,inner,inout,insensitive,"
    "insert,interval,into,is,iterate,join,key,keys,kill,leading,leave,left,like,limit,lines,load,localtime,"
    "localtimestamp,lock,long,loop,low_priority,match,modifies,natural,not,no_write_to_binlog,null,on,optimize,"
    "option,optionally,or,order,out,outer,outfile,precision,primary,procedure,purge,range,read,reads,references,"
    "regexp,rename,replace,require,restrict,return,revoke,right,rlike,schema,schemas,select,sensitive,separator,"
    "show,spatial,specific,sql,sqlexception,sqlstate,sqlwarning,ssl,starting,straight_join,table,terminated,then,"
    "to,trailing,trigger,true,undo,union,unique,unlock,unsigned,update,usage,use,using,utc_date,utc_time,"
    "utc_timestamp,values,varying,when,where,while,with,write,xor,zerofill";
// Served as tkPLSQL, so these words take the style of the Oracle PL/SQL words. "declare" is also
// in MySqlKW; the kind with the lower number keeps it.
const char MySQLPLSQLKW[] =
    "begin,close,declare,do,end,handler,open,prepare,deallocate,execute,repeat,returns,signal,resignal,until,"
    "function,definer";
// All four spellings are listed because IdentKind() matches whole words only, never a prefix. They
// are stored as tkComment, on which Next() extends the token to the end of the line.
const char OracleCommentKW[] = "rem,rema,remar,remark";
const char OracleTypes[] =
    "bfile,binary_double,binary_float,binary_integer,blob,boolean,char,character,clob,date,dec,decimal,double,"
    "float,int,integer,interval,long,mlslabel,natural,naturaln,nchar,nclob,number,numeric,nvarchar2,pls_integer,"
    "positive,positiven,raw,real,rowid,signtype,smallint,string,timestamp,urowid,varchar,varchar2,xmltype";
// Bare package names are enough: '.' is not an identifier character, so in "dbms_output.put_line"
// the part before the dot is looked up by itself.
const char OracleDefaultPackages[] =
    "dbms_alert,dbms_application_info,dbms_aq,dbms_ddl,dbms_debug,dbms_describe,dbms_job,dbms_lob,dbms_lock,"
    "dbms_metadata,dbms_output,dbms_pipe,dbms_random,dbms_rowid,dbms_session,dbms_sql,dbms_stats,dbms_utility,"
    "dbms_xmlgen,utl_file,utl_http,utl_raw,utl_smtp,utl_tcp";
const char OracleExceptions[] =
    "access_into_null,case_not_found,collection_is_null,cursor_already_open,dup_val_on_index,invalid_cursor,"
    "invalid_number,login_denied,no_data_found,not_logged_on,program_error,rowtype_mismatch,self_is_null,"
    "storage_error,subscript_beyond_count,subscript_outside_limit,sys_invalid_rowid,timeout_on_resource,"
    "too_many_rows,value_error,zero_divide";
const char OracleFunctions[] =
    "abs,acos,add_months,ascii,asin,atan,atan2,avg,bitand,cast,ceil,chartorowid,chr,coalesce,concat,convert,cos,"
    "cosh,count,decode,dump,exp,extract,floor,greatest,hextoraw,initcap,instr,last_day,least,length,ln,log,"
    "lower,lpad,ltrim,max,min,mod,months_between,new_time,next_day,nls_initcap,nls_lower,nls_upper,nullif,nvl,"
    "nvl2,power,rawtohex,regexp_instr,regexp_like,regexp_replace,regexp_substr,replace,round,rowidtochar,rpad,"
    "rtrim,sign,sin,sinh,soundex,sqrt,stddev,substr,sum,sys_context,sysdate,systimestamp,tan,tanh,to_char,"
    "to_date,to_number,to_timestamp,translate,trim,trunc,uid,upper,user,userenv,variance,vsize";
const char OracleKW[] =
    "access,add,all,alter,and,any,as,asc,audit,between,by,check,cluster,column,comment,compress,connect,create,"
    "current,default,delete,desc,distinct,drop,else,exclusive,exists,file,for,from,grant,group,having,"
    "identified,immediate,in,increment,index,initial,insert,intersect,into,is,level,like,lock,maxextents,minus,"
    "mode,modify,noaudit,nocompress,not,nowait,null,of,offline,on,online,option,or,order,pctfree,prior,"
    "privileges,public,rename,resource,revoke,row,rownum,rows,select,session,set,share,size,start,successful,"
    "synonym,table,then,to,trigger,union,unique,update,validate,values,view,whenever,where,with";
const char OraclePLSQLKW[] =
    "begin,body,close,constant,cursor,declare,elsif,end,exception,exit,fetch,function,goto,if,into,is,loop,open,"
    "others,out,package,pragma,procedure,raise,record,return,reverse,rowtype,subtype,type,when,while";
// IsKeyword() answers false for words kept under this kind. A few are in other Oracle lists too,
// such as "exit" in OraclePLSQLKW and "whenever" in OracleKW, and then the kind with the lower
// number decides.
const char OracleSQLPlusCommands[] =
    "accept,append,archive,attribute,break,btitle,change,clear,column,compute,copy,define,del,describe,disconnect,"
    "edit,execute,exit,get,help,host,input,list,password,pause,print,prompt,quit,recover,repfooter,repheader,run,"
    "save,show,shutdown,spool,startup,store,timing,ttitle,undefine,variable,whenever";
// This is the one list served for Sybase, so built-in functions such as avg, convert, count and
// sum are in it and are coloured as reserved words.
const char SybaseKW[] =
    "add,all,alter,and,any,arith_overflow,as,asc,at,authorization,avg,begin,between,break,browse,bulk,by,cascade,"
    "char_convert,check,checkpoint,close,clustered,commit,compute,confirm,constraint,continue,controlrow,convert,"
    "count,create,current,cursor,database,dbcc,deallocate,declare,default,delete,desc,disk,distinct,double,drop,"
    "dummy,dump,else,end,endtran,errlvl,errordata,errorexit,escape,except,exclusive,exec,execute,exists,exit,fetch,"
    "fillfactor,for,foreign,from,goto,grant,group,having,holdlock,identity,identity_insert,if,in,index,insert,"
    "install,intersect,into,is,isolation,jar,join,key,kill,level,like,lineno,load,lock,max,min,mirror,mirrorexit,"
    "national,noholdlock,nonclustered,not,null,numeric_truncation,of,off,offsets,on,once,online,only,open,option,"
    "or,order,over,partition,perm,permanent,plan,precision,prepare,primary,print,privileges,proc,procedure,"
    "processexit,public,raiserror,read,readpast,readtext,reconfigure,references,remove,reorg,replace,replication,"
    "reservepagegap,return,revoke,role,rollback,rowcount,rows,rule,save,schema,select,set,setuser,shared,shutdown,"
    "some,statistics,stripe,sum,syb_identity,syb_restree,table,temp,temporary,textsize,to,tran,transaction,"
    "trigger,truncate,tsequal,union,unique,unpartition,update,use,user,user_option,using,values,varying,view,"
    "waitfor,where,while,with,work,writetext";
const char IngresTypes[] =
    "byte,c,char,character,date,decimal,float,float4,float8,integer,integer1,integer2,integer4,long,money,"
    "object_key,smallint,table_key,text,varbyte,varchar,vchar,interval";
// Several names are also in IngresTypes, among them char, float4, interval and money. The lookup
// does not consider whether a parenthesis follows, so each of them has one kind in every position.
const char IngresFunctions[] =
    "_bintim,_cpu_ms,_date,_et_sec,_time,abs,ascii,atan,avg,bit_add,bit_and,bit_not,bit_or,char,charextract,"
    "concat,cos,count,date_gmt,date_part,date_trunc,dba,dbmsinfo,dow,exp,float4,float8,hex,int1,int2,int4,"
    "interval,left,length,locate,log,lowercase,max,min,mod,money,pad,power,right,shift,sin,size,soundex,sqrt,"
    "squeeze,sum,trim,uppercase,user,varchar";
const char IngresKW[] =
    "abort,activate,add,addform,after,all,alter,and,any,append,array,as,asc,at,authorization,avg,before,begin,"
    "between,breakdisplay,by,call,callframe,callproc,cascade,check,clear,clearrow,close,column,command,commit,"
    "connect,constraint,continue,copy,count,create,current,cursor,declare,default,delete,delrow,desc,describe,"
    "descriptor,destroy,direct,disable,disconnect,display,distinct,distribute,do,down,drop,else,elseif,enable,end,"
    "endif,endloop,endwhile,escape,execute,exists,exit,fetch,field,finalize,for,foreign,formdata,forminit,forms,"
    "from,full,get,getform,getoper,getrow,global,goto,grant,group,having,help,helpfile,identified,if,immediate,"
    "import,in,index,indicator,initialize,inittable,inner,inquire_forms,inquire_sql,insert,insertrow,integrity,"
    "intersect,into,is,join,key,left,like,loadtable,local,loop,message,mode,modify,move,natural,next,noecho,not,"
    "notrim,null,of,on,open,option,or,order,out,outer,permit,prepare,preserve,primary,print,printscreen,"
    "privileges,procedure,prompt,public,purgetable,putform,putoper,putrow,raise,redisplay,references,register,"
    "relocate,remove,rename,repeat,repeated,replace,restrict,resume,return,revoke,right,rollback,rows,run,save,"
    "savepoint,schema,screen,scroll,scrolldown,scrollup,section,select,session,set,sleep,some,sql,submenu,table,"
    "tabledata,temporary,then,to,type,union,unique,unloadtable,until,up,update,user,using,validate,validrow,"
    "values,view,when,whenever,where,while,with,work";
// "cursor" and "table" are types here and are absent from MSSQL2000KW, while for sqlMSSQL7 they
// are reserved words. Moving them changes their colour in one dialect only.
const char MSSQL2000Types[] =
    "bigint,binary,bit,char,cursor,datetime,decimal,float,image,int,money,nchar,ntext,numeric,nvarchar,real,"
    "smalldatetime,smallint,smallmoney,sql_variant,sysname,table,text,timestamp,tinyint,uniqueidentifier,"
    "varbinary,varchar";
const char MSSQL2000Functions[] =
    "@@connections,@@cpu_busy,@@cursor_rows,@@datefirst,@@dbts,@@error,@@fetch_status,@@identity,@@idle,"
    "@@io_busy,@@langid,@@language,@@lock_timeout,@@max_connections,@@max_precision,@@nestlevel,@@options,"
    "@@procid,@@remserver,@@rowcount,@@servername,@@servicename,@@spid,@@textsize,@@trancount,@@version,abs,"
    "acos,app_name,ascii,asin,atan,atn2,avg,binary_checksum,cast,ceiling,charindex,checksum,checksum_agg,"
    "coalesce,collationproperty,col_length,col_name,convert,cos,cot,count,count_big,current_timestamp,"
    "current_user,datalength,dateadd,datediff,datename,datepart,day,db_id,db_name,degrees,difference,exp,floor,"
    "getdate,getutcdate,grouping,host_id,host_name,ident_current,ident_incr,ident_seed,isdate,isnull,isnumeric,"
    "left,len,log,log10,lower,ltrim,max,min,month,nchar,newid,nullif,object_id,object_name,patindex,pi,power,"
    "quotename,radians,rand,replace,replicate,reverse,right,round,rowcount_big,rtrim,scope_identity,sign,sin,"
    "soundex,space,sqrt,square,str,stuff,substring,sum,suser_sname,tan,unicode,upper,user_id,user_name,year";
const char MSSQL2000KW[] =
    "add,all,alter,and,any,as,asc,authorization,backup,begin,between,break,browse,bulk,by,cascade,case,check,"
    "checkpoint,close,clustered,collate,column,commit,compute,constraint,contains,containstable,continue,create,"
    "cross,current,current_date,current_time,deallocate,declare,default,delete,deny,desc,disk,distinct,"
    "distributed,double,drop,dummy,dump,else,end,errlvl,escape,except,exec,execute,exists,exit,fetch,file,"
    "fillfactor,for,foreign,freetext,freetexttable,from,full,function,goto,grant,group,having,holdlock,"
    "identity_insert,identitycol,if,in,index,inner,insert,intersect,into,is,join,key,kill,like,lineno,load,"
    "national,nocheck,nonclustered,not,null,of,off,offsets,on,open,opendatasource,openquery,openrowset,openxml,"
    "option,or,order,outer,over,percent,plan,precision,primary,print,proc,procedure,public,raiserror,read,"
    "readtext,reconfigure,references,replication,restore,restrict,return,revoke,rollback,rowguidcol,rule,save,"
    "schema,select,session_user,set,setuser,shutdown,some,statistics,system_user,then,to,top,tran,transaction,"
    "trigger,truncate,tsequal,union,unique,update,updatetext,use,values,varying,view,waitfor,when,where,while,"
    "with,writetext";
const char PostgresTypes[] =
    "bigint,bigserial,bit,boolean,box,bytea,char,character,cidr,circle,date,decimal,double,float4,float8,inet,int,"
    "int2,int4,int8,integer,interval,json,jsonb,line,lseg,macaddr,money,numeric,path,point,polygon,real,serial,"
    "smallint,text,time,timestamp,timestamptz,tsquery,tsvector,uuid,varchar,xml";
// Postgres and Oracle are the two dialects with a list of exception names.
const char PostgresExceptions[] =
    "check_violation,division_by_zero,foreign_key_violation,invalid_text_representation,no_data_found,"
    "not_null_violation,numeric_value_out_of_range,raise_exception,restrict_violation,too_many_rows,"
    "undefined_column,undefined_function,undefined_table,unique_violation";
const char PostgresFunctions[] =
    "abs,age,array_agg,array_length,avg,btrim,cbrt,ceil,char_length,chr,coalesce,concat,count,current_date,"
    "current_time,date_part,date_trunc,decode,encode,exp,extract,floor,format,generate_series,greatest,initcap,"
    "least,length,ln,log,lower,lpad,ltrim,max,md5,min,mod,now,nullif,pi,position,power,random,regexp_replace,"
    "repeat,replace,round,rpad,rtrim,sign,split_part,sqrt,string_agg,strpos,substr,substring,sum,to_char,to_date,"
    "to_number,to_timestamp,translate,trim,trunc,upper";
const char PostgresKW[] =
    "abort,all,alter,analyse,analyze,and,any,array,as,asc,asymmetric,begin,between,both,by,case,cast,check,"
    "checkpoint,cluster,collate,column,comment,commit,constraint,copy,create,cross,current_role,current_user,"
    "cursor,deallocate,declare,default,deferrable,delete,desc,distinct,do,drop,else,end,except,execute,exists,"
    "explain,false,fetch,for,foreign,freeze,from,full,function,grant,group,having,ilike,in,index,initially,inner,"
    "insert,intersect,into,is,isnull,join,language,leading,left,like,limit,listen,load,localtime,localtimestamp,"
    "lock,move,natural,not,notify,notnull,null,offset,on,only,or,order,outer,overlaps,placing,prepare,primary,"
    "references,reindex,release,replace,reset,returning,returns,revoke,right,rollback,rule,savepoint,select,"
    "session_user,set,show,similar,some,symmetric,table,then,to,trailing,trigger,true,truncate,union,unique,"
    "unlisten,update,user,using,vacuum,values,verbose,view,when,where,window,with";

// Character values of the keyword hash.
int HashValue(QChar c, TSQLDialect d)
{
    // Storing and looking up must use the same values: InitializeKeywordLists(), HashKey() and
    // IsKeyword() each roll h = (2 * h + value) % 256. For "as" that gives 2, then 2 * 2 + 20 =
    // 24. Both letter cases share a value, so HashKey() can read the line without lowering it
    // first.
    const char16_t u = c.unicode();
    if (u == '_')
        return 1;
    if (u >= 'A' && u <= 'Z')
        return u - 'A' + 2;
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 2;
    // This is also the value of 'w' (22 + 2). A shared value does no harm: it can only put two
    // words into one chain, where the comparison of the full text tells them apart.
    if (u == '@' && (d == sqlMSSQL7 || d == sqlMSSQL2K))
        return 24;
    // Digits land here and still double the running hash. In "int1", "int2" and "int4" the letters
    // give 10, 35 and 91 and the digit 182, so all three share a chain.
    return 0;
}
} // namespace

// The attributes are created before SetAttributesOnChange() runs, and the keyword table is built
// last, from the dialect and table names the object has at that point.
TCodeSQLHighlighter::TCodeSQLHighlighter()
{
    // SQL words match in any letter case; the table holds them in lower case.
    fCaseSensitive = false;
    CommentAttri = MakeAttribute("Comment", "Comment", {fsItalic});
    ConditionalCommentAttri = MakeAttribute("ConditionalComment", "Conditional Comment", {fsItalic});
    DataTypeAttri = MakeAttribute("DataType", "Data Type", {fsBold});
    DefaultPackageAttri = MakeAttribute("DefaultPackages", "Default Packages", {fsBold});
    DelimitedIdentifierAttri = MakeAttribute("DelimitedIdentifier", "Delimited Identifier");
    ExceptionAttri = MakeAttribute("Exception", "Exception", {fsItalic});
    FunctionAttri = MakeAttribute("Function", "Function", {fsBold});
    IdentifierAttri = MakeAttribute("Identifier", "Identifier");
    KeyAttri = MakeAttribute("ReservedWord", "Reserved Word", {fsBold});
    NumberAttri = MakeAttribute("Number", "Number");
    PLSQLAttri = MakeAttribute("PLSQL-ReservedWord", "PL/SQL Reserved Word", {fsBold});
    SpaceAttri = MakeAttribute("Space", "Space");
    SQLPlusAttri = MakeAttribute("SQLPlus-Command", "SQL*Plus Command", {fsBold});
    StringAttri = MakeAttribute("String", "String");
    SymbolAttri = MakeAttribute("Symbol", "Symbol");
    TableNameAttri = MakeAttribute("TableName", "Table Name");
    VariableAttri = MakeAttribute("Variable", "Variable");
    SetAttributesOnChange();
    fDefaultFilter = QStringLiteral("SQL Files (*.sql)|*.sql");
    InitializeKeywordLists();
}

// Offers the six basic styles by position. An Index outside 0 to 5 gives nullptr, which the caller
// has to expect.
TCodeHighlighterAttributes *TCodeSQLHighlighter::GetDefaultAttribute(int Index) const
{
    switch (Index) {
    case 0: return CommentAttri;
    case 1: return IdentifierAttri;
    case 2: return KeyAttri;
    case 3: return StringAttri;
    case 4: return SpaceAttri;
    case 5: return SymbolAttri;
    default: return nullptr;
    }
}

// Gives the style for the token that the latest Next() left in fTokenID. tkNull, the end of the
// line, has no case and so yields nullptr.
TCodeHighlighterAttributes *TCodeSQLHighlighter::GetTokenAttribute() const
{
    switch (fTokenID) {
    case tkComment: return CommentAttri;
    case tkConditionalComment: return ConditionalCommentAttri;
    case tkDatatype: return DataTypeAttri;
    case tkDefaultPackage: return DefaultPackageAttri;
    case tkDelimitedIdentifier: return DelimitedIdentifierAttri;
    case tkException: return ExceptionAttri;
    case tkFunction: return FunctionAttri;
    // Unknown characters share the identifier style, so a non-ASCII letter, which Next() returns
    // as a token of its own, does not stand out inside a name.
    case tkIdentifier:
    case tkUnknown: return IdentifierAttri;
    case tkKey: return KeyAttri;
    case tkNumber: return NumberAttri;
    case tkPLSQL: return PLSQLAttri;
    case tkSpace: return SpaceAttri;
    case tkSQLPlus: return SQLPlusAttri;
    case tkString: return StringAttri;
    case tkSymbol: return SymbolAttri;
    case tkTableName: return TableNameAttri;
    case tkVariable: return VariableAttri;
    default: return nullptr;
    }
}

// Returns the comma-separated words the current dialect has for a token kind. An empty string
// means it has none, which is the usual answer, since InitializeKeywordLists() asks for kinds such
// as tkSpace and tkNumber as well.
QString TCodeSQLHighlighter::GetKeyWords(int TokenKind) const
{
    // Most dialects list only types, functions and reserved words.
    auto typesFunctionsKeys = [TokenKind](const char *types, const char *functions, const char *keys) {
        return TokenKind == tkDatatype ? types : TokenKind == tkFunction ? functions
               : TokenKind == tkKey    ? keys
                                       : nullptr;
    };
    const char *r = nullptr;
    switch (fDialect) {
    // With one list only, the type names of the standard dialect are reserved words too: "varchar"
    // gets KeyAttri here, but DataTypeAttri under MySQL.
    case sqlStandard: r = TokenKind == tkKey ? StandardKW : nullptr; break;
    case sqlInterbase6: r = typesFunctionsKeys(Interbase6Types, Interbase6Functions, Interbase6KW); break;
    case sqlMSSQL7: r = typesFunctionsKeys(MSSQL7Types, MSSQL7Functions, MSSQL7KW); break;
    case sqlMySQL:
        // The extra kind is tested first because the helper knows three kinds and would answer
        // nullptr for tkPLSQL.
        r = TokenKind == tkPLSQL ? MySQLPLSQLKW : typesFunctionsKeys(MySQLTypes, MySQLFunctions, MySqlKW);
        break;
    case sqlOracle:
        // Oracle has eight lists, five more than the helper covers, so its kinds are spelled out.
        switch (TokenKind) {
        case tkComment: r = OracleCommentKW; break;
        case tkDatatype: r = OracleTypes; break;
        case tkDefaultPackage: r = OracleDefaultPackages; break;
        case tkException: r = OracleExceptions; break;
        case tkFunction: r = OracleFunctions; break;
        case tkKey: r = OracleKW; break;
        case tkPLSQL: r = OraclePLSQLKW; break;
        case tkSQLPlus: r = OracleSQLPlusCommands; break;
        default: break;
        }
        break;
    case sqlSybase: r = TokenKind == tkKey ? SybaseKW : nullptr; break;
    case sqlIngres: r = typesFunctionsKeys(IngresTypes, IngresFunctions, IngresKW); break;
    case sqlMSSQL2K: r = typesFunctionsKeys(MSSQL2000Types, MSSQL2000Functions, MSSQL2000KW); break;
    case sqlPostgres:
        r = TokenKind == tkException ? PostgresExceptions
                                     : typesFunctionsKeys(PostgresTypes, PostgresFunctions, PostgresKW);
        break;
    }
    // r stays null when the dialect has no list for the kind, and that becomes an empty string.
    return r ? QString::fromLatin1(r) : QString();
}

// Each sample shows something its dialect treats in its own way, such as the backquoted name and
// the '#' comment for MySQL or the bracketed name for SQL Server 7.
QString TCodeSQLHighlighter::GetSampleSource() const
{
    switch (fDialect) {
    case sqlInterbase6: return QStringLiteral("/* Interbase sample source */\r\nSELECT * FROM t WHERE a = :p;");
    case sqlMSSQL7: return QStringLiteral("/* SQL Server 7 example source */\r\nSELECT @@ERROR, [my col] FROM t");
    case sqlMySQL: return QStringLiteral("/* MySQL sample source*/\r\nSELECT `a` FROM t # note");
    case sqlOracle: return QStringLiteral("PROMPT Oracle sample source\r\nSELECT :x FROM dual;");
    case sqlSybase: return QStringLiteral("/* SyBase example source */\r\nSELECT * FROM t");
    case sqlIngres: return QStringLiteral("/* Ingres example source */\r\nSELECT :x FROM t");
    case sqlMSSQL2K: return QStringLiteral("/* SQL Server2000 example source */\r\nSELECT @x = 1");
    // Reached for sqlStandard and sqlPostgres.
    default: return QStringLiteral("-- ANSI SQL sample source\r\nSELECT 'text' FROM t;");
    }
}

// Tells which characters may continue a word, depending on the dialect. The keyword table,
// HashKey() and the variable scan in Next() all use it, so a change here alters both what is
// stored and what is read. Whether a character may also start a word is settled by the order of
// the branches in Next().
bool TCodeSQLHighlighter::IsIdentChar(QChar c) const
{
    const char16_t u = c.unicode();
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_')
        return true;
    switch (u) {
    // Inside an Oracle word only: "v$session" is one token, but a leading '$' is taken by an
    // earlier branch of Next() and becomes an unknown token of one character.
    case '#':
    case '$': return fDialect == sqlOracle;
    // Needed for "end-exec" in StandardKW. HashKey() and the variable scan check for "--"
    // themselves, so that a comment directly after a word is not swallowed.
    case '-': return fDialect == sqlStandard;
    case '@': return fDialect == sqlMSSQL7 || fDialect == sqlMSSQL2K;
    default: return false;
    }
}

// Rebuilds the whole keyword table. fDialect must be set before the call, because the lists, the
// identifier characters and the value of '@' in the hash all depend on it.
void TCodeSQLHighlighter::InitializeKeywordLists()
{
    // Old entries have to go first: add() never replaces a word, so a word left from the previous
    // dialect would keep its old kind. Pointers got from fKeywords must not be held across a
    // rebuild.
    fKeywords.DeleteEntries();
    auto add = [this](const QString &word, int kind) {
        // Stored in lower case because IsKeyword() lowers its argument and then compares exactly.
        const QString w = word.toLower();
        const unsigned h = [&] {
            // The remainder keeps the index within 0 to 255. Each later character doubles the
            // share of the earlier ones, so a character with eight or more behind it adds a
            // multiple of 256 and drops out: only the last eight characters shape the hash.
            unsigned v = 0;
            for (QChar c : w)
                v = (2 * v + HashValue(c, fDialect)) % 256;
            return v;
        }();
        // A duplicate word has the same hash, so searching its own chain is enough to find it.
        for (TCodeHashEntry *e = fKeywords.Get(int(h)); e; e = e->Next.get())
            if (e->Keyword.compare(w, Qt::CaseInsensitive) == 0)
                return; // the first list that names a word keeps it
        // The table takes ownership of the entry through the unique_ptr.
        fKeywords.Put(int(h), std::make_unique<TCodeHashEntry>(w, kind));
    };
    // The word splitter gets the dialect's own rule, so "end-exec" and "@@error" stay whole in the
    // dialects that list them.
    const auto ident = [this](QChar c) { return IsIdentChar(c); };
    // The kinds run in rising order, which settles the words found in several lists: the kind with
    // the lower number is added first and stays.
    for (int kind = 0; kind <= 17; ++kind)
        EnumerateKeywords(kind, GetKeyWords(kind), ident, add);
    // Table names come last and so cannot displace a keyword: a table called "date" is still
    // coloured as a type where the dialect lists that word. A name with a space in it finds no
    // match, since HashKey() stops at the space. Empty names are skipped.
    for (const QString &t : fTableNames)
        if (!t.isEmpty())
            add(t, tkTableName);
    // Called once the table is complete, so that anything reacting to the change meets the new
    // words.
    DefHighlightChange(nullptr);
}

void TCodeSQLHighlighter::SetSQLDialect(TSQLDialect Value)
{
    // Rebuilding is skipped when nothing changes. Otherwise the new dialect must be stored first,
    // as the rebuild reads it.
    if (Value != fDialect) {
        fDialect = Value;
        InitializeKeywordLists();
    }
}

// Takes a full replacement for the list, not an addition to it. The table is rebuilt on every
// call, even for an equal list, so names are better set in one go than one at a time.
void TCodeSQLHighlighter::SetTableNames(const QStringList &Value)
{
    fTableNames = Value;
    InitializeKeywordLists();
}

void TCodeSQLHighlighter::Assign(const TCodeSQLHighlighter &Source)
{
    TCodeCustomHighlighter::Assign(Source);
    // Goes through the setter, not a plain assignment, so that the keyword table follows the
    // dialect.
    SetSQLDialect(Source.fDialect);
}

// Measures and hashes the word at Start in a single pass. Len receives its length, which is 0 when
// the first character is not an identifier character; the hash is then 0 too. Nothing else is
// changed.
int TCodeSQLHighlighter::HashKey(int Start, int &Len) const
{
    unsigned h = 0;
    int i = Start;
    while (i < fLineLen && IsIdentChar(fLine[i])) {
        // Matters for the standard dialect, where '-' is an identifier character. "end-exec" is
        // read as one word, whereas "end--note" stops after 3 characters and leaves "--note" to be
        // read as a comment.
        if (fLine[i].unicode() == '-' && At(i + 1).unicode() == '-')
            break;
        // Must stay the same formula as in InitializeKeywordLists(), or stored words are no longer
        // found.
        h = (2 * h + HashValue(fLine[i], fDialect)) % 256;
        ++i;
    }
    Len = i - Start;
    return int(h);
}

// Classifies the word at Start and records its position and length in fToIdent and fStringLen. It
// does not move Run; Next() does that afterwards with fStringLen. A word that is not in the table
// is a plain identifier.
TCodeSQLHighlighter::TtkTokenKind TCodeSQLHighlighter::IdentKind(int Start)
{
    int len = 0;
    const int h = HashKey(Start, len);
    // Both members are set before the loop so that they describe this word when IsCurrentToken()
    // is called, which is given nothing but the keyword.
    fToIdent = Start;
    fStringLen = len;
    // The loop gives up at the first entry longer than the word, so it depends on each chain being
    // ordered by rising KeyLen. The length is compared before the text, which spares most text
    // comparisons and rules out a match on a mere prefix.
    for (TCodeHashEntry *e = fKeywords.Get(h); e && e->KeyLen <= len; e = e->Next.get())
        if (e->KeyLen == len && IsCurrentToken(e->Keyword))
            return static_cast<TtkTokenKind>(e->Kind);
    return tkIdentifier;
}

// Looks a word up without touching the scan position, in any letter case. Only language words
// count: table names, SQL*Plus commands and the Oracle comment words are in the table but give
// false.
bool TCodeSQLHighlighter::IsKeyword(const QString &AKeyword) const
{
    const QString w = AKeyword.toLower();
    unsigned h = 0;
    for (QChar c : w)
        h = (2 * h + HashValue(c, fDialect)) % 256;
    // Unlike IdentKind() this walks the whole chain and compares the text exactly, which works
    // because both sides are in lower case. A word is stored once, so the first match is final.
    for (TCodeHashEntry *e = fKeywords.Get(int(h)); e; e = e->Next.get())
        if (e->Keyword == w)
            return e->Kind == tkDatatype || e->Kind == tkDefaultPackage || e->Kind == tkException ||
                   e->Kind == tkFunction || e->Kind == tkKey || e->Kind == tkPLSQL;
    return false;
}

// Reads a block comment from Run to its end or to the end of the line. Run must already be past
// the opening characters. If no end is found, fRange is left as it is and the next call, on the
// following line, carries on from there.
void TCodeSQLHighlighter::CommentScan()
{
    // The kind has to be taken from fRange before the closing mark resets it.
    fTokenID = fRange == rsConditionalComment ? tkConditionalComment : tkComment;
    while (Run < fLineLen) {
        if (fLine[Run].unicode() == '*' && At(Run + 1).unicode() == '/') {
            Run += 2;
            fRange = rsUnknown;
            return;
        }
        ++Run;
    }
}

// Reads a string from Run, which must be behind the opening quote or at the start of a continued
// line. A string still open at the end of the line leaves fRange at rsString and goes on in the
// next one.
void TCodeSQLHighlighter::StringScan()
{
    fTokenID = tkString;
    while (Run < fLineLen) {
        const char16_t c = fLine[Run].unicode();
        // In MySQL a backslash takes the next character with it, so the quote in 'a\'b' does not
        // end the string. The length test leaves a backslash at the very end of the line to the
        // plain step below, which keeps Run from passing fLineLen.
        if (c == '\\' && fDialect == sqlMySQL && Run + 1 < fLineLen) {
            Run += 2;
            continue;
        }
        // A doubled quote needs no special case. In 'it''s' the token ends after 'it', and the
        // next call opens a new string for 's'; both are tkString, so no break shows in the
        // colour.
        if (c == '\'') {
            ++Run;
            fRange = rsUnknown;
            return;
        }
        ++Run;
    }
}

// Reads a quoted name that ends with Close. Run must be on the opening character. fRange is not
// involved, so a name left open ends with the line, unlike a string or a comment.
void TCodeSQLHighlighter::DelimitedScan(char16_t Close)
{
    fTokenID = tkDelimitedIdentifier;
    ++Run;
    while (Run < fLineLen) {
        if (fLine[Run].unicode() == Close) {
            // A doubled closing character stands for itself: [a]]b] is one token of six
            // characters, not a name followed by "b]".
            if (At(Run + 1).unicode() == Close) {
                Run += 2;
                continue;
            }
            ++Run;
            return;
        }
        ++Run;
    }
}

// Reads the token at Run. The order of the branches matters: end of line and line breaks come
// first, then a comment or string still open from before, and only then is the character judged
// for itself. Every branch moves Run forward by at least one, so a caller looping until tkNull
// cannot get stuck.
void TCodeSQLHighlighter::Next()
{
    fTokenPos = Run;
    // Both characters are read before the end of the line is tested, so At() has to accept
    // positions at and beyond fLineLen.
    const char16_t c = At(Run).unicode();
    const char16_t n = At(Run + 1).unicode();
    // The callers pass the length of the longest operator that fits: "<<=" gives 3, "<<" gives 2
    // and a lone '<' gives 1.
    auto sym = [&](int len) {
        fTokenID = tkSymbol;
        Run += len;
    };
    if (Run >= fLineLen || c == 0) {
        // Tested ahead of fRange, so an empty line within a block comment still reports its end,
        // and fRange stays set for the line after it.
        fTokenID = tkNull;
        ++Run;
    } else if (c == 10 || c == 13) {
        fTokenID = tkSpace;
        // A CR LF pair is one token; either character by itself is one too.
        Run += (c == 13 && n == 10) ? 2 : 1;
    } else if (fRange == rsComment || fRange == rsConditionalComment)
        CommentScan();
    else if (fRange == rsString)
        StringScan();
    else if (c <= 32) {
        fTokenID = tkSpace;
        // Stops at line breaks and null characters because the branches above turn those into
        // tokens of their own.
        while (Run < fLineLen && fLine[Run].unicode() <= 32 && fLine[Run].unicode() != 10 && fLine[Run].unicode() != 13 &&
               fLine[Run].unicode() != 0)
            ++Run;
    } else if (c == '!' || c == '%' || c == '*' || c == '^')
        sym(n == '=' ? 2 : 1);
    else if (c == '&')
        sym(n == '&' || n == '=' ? 2 : 1);
    else if (c == '+')
        sym(n == '+' || n == '=' ? 2 : 1);
    else if (c == '=' || c == '>')
        sym(n == '=' || n == '>' ? 2 : 1);
    else if (c == '|')
        sym(n == '=' || n == '|' ? 2 : 1);
    else if (c == '<')
        sym(n == '=' ? 2 : n == '<' ? (At(Run + 2).unicode() == '=' ? 3 : 2) : 1);
    else if (c == '(' || c == ')' || c == ',' || c == '.' || c == ';' || c == '?' || c == ']' || c == '{' ||
             c == '}' || c == '~')
        sym(1);
    else if (c == '-') {
        if (n == '-') {
            // Reached before the identifier branch, so a leading '-' never starts a word, not even
            // in the standard dialect. The comment ends with the line and leaves fRange alone.
            fTokenID = tkComment;
            Run = fLineLen;
        } else
            sym(1);
    } else if (c == '/') {
        if (n == '*') {
            const bool conditional = fDialect == sqlMySQL && At(Run + 2).unicode() == '!';
            // Set before CommentScan(), which reads the token kind from it.
            fRange = conditional ? rsConditionalComment : rsComment;
            Run += 2;
            CommentScan();
        } else
            sym(n == '=' ? 2 : 1);
    } else if (c == '#' && fDialect == sqlMySQL) {
        fTokenID = tkComment;
        Run = fLineLen;
    } else if (c == '\'') {
        ++Run;
        // Set before the scan so that a string without a closing quote on this line is continued
        // on the next one; StringScan() resets it when it finds the quote.
        fRange = rsString;
        StringScan();
    } else if (c == '"')
        DelimitedScan('"');
    else if (c == '`' && fDialect == sqlMySQL)
        DelimitedScan('`');
    else if (c == '[' && (fDialect == sqlMSSQL7 || fDialect == sqlMSSQL2K))
        DelimitedScan(']');
    else if (c == '[')
        sym(1);
    else if (c >= '0' && c <= '9') {
        fTokenID = tkNumber;
        ++Run;
        while (Run < fLineLen) {
            const char16_t d = fLine[Run].unicode();
            // Two dots are a range, not a decimal point: "1..5" gives the number 1, two symbols
            // and the number 5.
            if (d == '.' && At(Run + 1).unicode() == '.')
                break;
            if ((d >= '0' && d <= '9') || d == '.' || d == '-')
                ++Run;
            else
                break;
        }
    } else if (c == ':' || c == '@') {
        const bool mssql = fDialect == sqlMSSQL7 || fDialect == sqlMSSQL2K;
        if (c == '@' && n == '@' && mssql) {
            // A system name such as "@@error" is looked up with its "@@" and gets the function
            // style. One that is not listed becomes a plain identifier, not a variable.
            fTokenID = IdentKind(Run);
            Run += std::max(1, fStringLen);
        } else if ((c == '@' && (fDialect == sqlMySQL || fDialect == sqlOracle)) ||
                   (c == ':' && fDialect != sqlOracle && fDialect != sqlIngres))
            sym(1);
        else {
            // What remains is ':' for Oracle and Ingres, and '@' for the dialects other than MySQL
            // and Oracle. The prefix belongs to the token, so ":x" is one variable of two
            // characters; a prefix with no name behind it is a variable of length 1.
            fTokenID = tkVariable;
            ++Run;
            // Repeats the "--" check of HashKey(), as this loop measures the name itself and '-'
            // may be part of one in the standard dialect.
            while (Run < fLineLen && IsIdentChar(fLine[Run]) &&
                   !(fLine[Run].unicode() == '-' && At(Run + 1).unicode() == '-'))
                ++Run;
        }
    } else if (c == '$' || c == '\\' || c > 126 || c == '#' || c == '`') {
        // Characters above 126 come here one by one. '#' and '`' arrive only outside MySQL, which
        // has handled them further up.
        fTokenID = tkUnknown;
        ++Run;
    } else if (IsIdentChar(QChar(c))) {
        fTokenID = IdentKind(Run);
        // The minimum of 1 guarantees progress even if the measured length were 0.
        Run += std::max(1, fStringLen);
        // IdentKind() returns this kind only for words from OracleCommentKW, the one list stored
        // as tkComment.
        if (fTokenID == tkComment)
            Run = fLineLen; // the Oracle REM words make the rest of the line a comment
    } else {
        fTokenID = tkUnknown;
        ++Run;
    }
    // The base class is called last, when fTokenPos, fTokenID and Run already describe the
    // finished token.
    TCodeCustomHighlighter::Next();
}
