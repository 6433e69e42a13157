unit B;
function main: Integer;
var i: Integer; s: string;
begin
  s := '';
  for i := 1 to 100000 do s := s + 'x';
  Result := Length(s);
end;
end.
