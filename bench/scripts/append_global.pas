unit B;
var i: Integer; s: string;
function main: Integer;
begin
  s := '';
  for i := 1 to 100000 do s := s + 'x';
  Result := Length(s);
end;
end.
